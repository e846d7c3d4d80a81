// Project data as the editor exchanges it with a filter object: the
// plug-in's own bytes through guarded buffers, and ex_data kept beside them.
#include "filter_host.h"

#include <string.h>

#include <algorithm>

#include "aligned_call.h"
#include "guarded_buffer.h"
#include "host_failure.h"

namespace {

constexpr int project_size_limit = 64 << 20;  // larger is a wrong size, not a project

}  // namespace

// Size query with no buffer, then the data into a guarded buffer of
// exactly the size asked for.
ProjectBytes filter_project_save(FilterObject& obj) {
  ProjectBytes out;
  FILTER* fp = obj.fp();
  if (!fp->func_project_save) return out;
  int size = 0;
  if (!plugin_call_as("func_project_save", fp->func_project_save, fp, obj.editp, static_cast<void*>(nullptr), &size))
    return out;
  if (size < 0 || size > project_size_limit) {
    host_fail("func_project_save: asked for a buffer of " + std::to_string(size) + " bytes");
    return out;
  }
  GuardedBuffer buf;
  if (!guarded_alloc(buf, static_cast<size_t>(size), "project data buffer"))
    host_fatal("func_project_save: out of memory for the guarded project data buffer");
  memset(buf.data, 0, buf.size);
  int size2 = size;
  out.ok = plugin_call_as("func_project_save", fp->func_project_save, fp, obj.editp, static_cast<void*>(buf.data), &size2);
  if (size2 > size) host_fail("func_project_save: answered a larger size than the buffer it asked for");
  size_t got = size2 >= 0 && size2 < size ? static_cast<size_t>(size2) : static_cast<size_t>(size);
  out.data.assign(buf.data, buf.data + got);
  guarded_free(buf);
  return out;
}

BOOL filter_project_load(FilterObject& obj, const std::vector<uint8_t>& data) {
  FILTER* fp = obj.fp();
  if (!fp->func_project_load) return FALSE;
  GuardedBuffer buf;  // the host's buffer, not the test's
  if (!guarded_alloc(buf, data.size(), "project data buffer"))
    host_fatal("func_project_load: out of memory for the guarded project data buffer");
  if (!data.empty()) memcpy(buf.data, data.data(), data.size());
  BOOL r = plugin_call_as("func_project_load", fp->func_project_load, fp, obj.editp, static_cast<void*>(buf.data),
                          static_cast<int>(data.size()));
  guarded_free(buf);
  return r;
}

namespace {

// The ex_data the record names, or false (and a failure) when a table
// that asks for it names none.
bool ex_data_area(FilterObject& obj, uint8_t*& p, size_t& n) {
  FILTER* fp = obj.fp();
  if (!(fp->flag & FILTER_FLAG_EX_DATA)) return false;
  if (!fp->ex_data_ptr || fp->ex_data_size <= 0) {
    host_fail("FILTER_FLAG_EX_DATA set but ex_data_ptr or ex_data_size is empty");
    return false;
  }
  p = static_cast<uint8_t*>(fp->ex_data_ptr);
  n = static_cast<size_t>(fp->ex_data_size);
  return true;
}

void write_ex_data(FilterObject& obj, const std::vector<uint8_t>& kept) {
  uint8_t* p = nullptr;
  size_t n = 0;
  if (!ex_data_area(obj, p, n)) return;
  if (kept.size() != n) host_fail("ex_data_size differs from the size kept with the project");
  memcpy(p, kept.data(), std::min(n, kept.size()));
}

}  // namespace

HostProject host_project_save(FilterObject& obj) {
  HostProject out;
  out.project = filter_project_save(obj);
  uint8_t* p = nullptr;
  size_t n = 0;
  if (ex_data_area(obj, p, n)) out.ex_data.assign(p, p + n);
  return out;
}

BOOL host_project_load(FilterObject& obj, const HostProject& project, ExDataOrder order) {
  if (order == ExDataOrder::before_load) write_ex_data(obj, project.ex_data);
  BOOL r = TRUE;
  if (obj.fp()->func_project_load) r = filter_project_load(obj, project.project.data);
  else if (!project.project.data.empty()) r = FALSE;
  if (order == ExDataOrder::after_load) write_ex_data(obj, project.ex_data);
  return r;
}
