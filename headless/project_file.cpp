/*
 * Reads the record, compares its size with a fresh save, then loads it into the filter; each
 * failure returns early with its own message.
 */
#include "project_file.h"

#include "host_files.h"

bool load_project_file(FilterObject& obj, const std::string& filter_path, const std::string& record,
                       std::string& error) {
  std::vector<uint8_t> rec;
  if (!read_whole_file(record, rec, error)) return false;
  if (!obj.fp()->func_project_load) {
    error = filter_path + ": keeps no project record, so --project-in cannot be used";
    return false;
  }
  ProjectBytes now = filter_project_save(obj);
  // If the filter cannot save now there is no size to compare, and its own load decides.
  if (now.ok && now.data.size() != rec.size()) {
    error = record + ": " + std::to_string(rec.size()) + " bytes, but " + filter_path + "'s record is " +
            std::to_string(now.data.size()) + " bytes";
    return false;
  }
  if (!filter_project_load(obj, rec)) {
    error = record + ": " + filter_path + " refused this record";
    return false;
  }
  return true;
}
