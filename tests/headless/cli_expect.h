// What every failing plughost run must show: its exit code, exactly one
// line on stderr saying what (the words a test looks for), and no output
// file or temporary left behind.
#pragma once
#include <gtest/gtest.h>

#include "plughost_run.h"

inline void expect_refusal(const PlughostRun& r, DWORD code, const std::string& says,
                           const std::vector<std::string>& not_written) {
  EXPECT_EQ(r.code, code) << r.err;
  EXPECT_NE(r.err.find(says), std::string::npos) << "stderr: " << r.err;
  EXPECT_EQ(r.err.find("plughost: "), 0u) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  for (const std::string& p : not_written) {
    EXPECT_FALSE(exists(p)) << p;
    std::string dir = p.substr(0, p.find_last_of('/'));
    EXPECT_EQ(temporaries_in(dir), std::vector<std::string>{}) << dir;
  }
}
