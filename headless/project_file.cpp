#include "project_file.h"

#include "effect_record.h"
#include "host_files.h"

namespace {

// An effect host's record is 784 bytes and its effect's saved state: its
// size follows the effect, not the filter, so one of another size than
// the filter's now is its to take when both are effect host's records.
bool effect_host_records(const std::vector<uint8_t>& now, const std::vector<uint8_t>& rec) {
  EffectRecord r;
  std::string why;
  return effect_record_from_bytes(now, r, why) && effect_record_from_bytes(rec, r, why);
}

}  // namespace

bool load_project_file(FilterObject& obj, const std::string& filter_path, const std::string& record,
                       std::string& error) {
  std::vector<uint8_t> rec;
  if (!read_whole_file(record, rec, error)) return false;
  if (!obj.fp()->func_project_load) {
    error = filter_path + ": keeps no project record, so --project-in cannot be used";
    return false;
  }
  ProjectBytes now = filter_project_save(obj);
  if (now.ok && now.data.size() != rec.size() && !effect_host_records(now.data, rec)) {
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
