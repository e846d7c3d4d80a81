// A filter object's project record read from a file (audio's and config's
// --project-in), as the editor hands a project's record back: checked
// against the size the filter saves now, so a record of another plug-in or
// another version is refused before the filter sees it (an effect host's
// record may be longer or shorter: its effect's saved state). Windows side.
#pragma once
#include <string>

#include "filter_host.h"

// func_project_load with the bytes of record; false with the reason in error.
bool load_project_file(FilterObject& obj, const std::string& filter_path, const std::string& record,
                       std::string& error);
