// testhost: loads a plug-in the way the editor does and says what its table
// holds. `testhost info FILE.auf|FILE.auo` exits 0 when the DLL loads, its
// export answers a table and the table is usable, 1 otherwise.
#include <stdio.h>
#include <string.h>

#include <string>

#include "filter_host.h"
#include "output_host.h"

namespace {

int info_filter(const std::string& path) {
  PluginDll dll;
  // One message covers a DLL that does not load, a missing export and an export that answers null,
  // because load_plugin reports all three as false.
  if (!load_plugin(dll, path, "GetFilterTable")) {
    fprintf(stderr, "testhost: %s: no filter table\n", path.c_str());
    return 1;
  }
  const FILTER* t = static_cast<const FILTER*>(dll.table);
  printf("filter %s\n  flag 0x%x\n", filter_text(t->name).c_str(), t->flag);
  for (int i = 0; i < t->track_n; ++i)
    printf("  track %d %s default %d range %d..%d\n", i, filter_text(t->track_name[i]).c_str(),
           t->track_default[i], t->track_s[i], t->track_e[i]);
  for (int i = 0; i < t->check_n; ++i)
    printf("  check %d %s default %d\n", i, filter_text(t->check_name[i]).c_str(), t->check_default[i]);
  // Judged before unload_plugin, since t points into the DLL. A count of 0 needs no arrays behind
  // it.
  bool usable = t->name && (t->track_n == 0 || (t->track_name && t->track_default && t->track_s && t->track_e)) &&
                (t->check_n == 0 || (t->check_name && t->check_default));
  unload_plugin(dll);
  return usable ? 0 : 1;
}

int info_output(const std::string& path) {
  PluginDll dll;
  if (!load_plugin(dll, path, "GetOutputPluginTable")) {
    fprintf(stderr, "testhost: %s: no output table\n", path.c_str());
    return 1;
  }
  const OUTPUT_PLUGIN_TABLE* t = output_table(dll);
  printf("output %s\n  filter %s\n", filter_text(t->name).c_str(), filter_text(t->filefilter).c_str());
  // A table without settings functions still counts as usable. This too has to be read before the
  // DLL goes.
  bool usable = t->name && t->func_output;
  unload_plugin(dll);
  return usable ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  // 2 stands for a wrong command line or file kind, apart from the 1 of a plug-in that fails, so a
  // script can tell the two cases apart.
  if (argc != 3 || strcmp(argv[1], "info") != 0) {
    fprintf(stderr, "usage: testhost info FILE.auf|FILE.auo\n");
    return 2;
  }
  std::string path = argv[2];
  // The extension alone chooses which export is asked for, before the file is opened: "X.AUF" goes
  // to GetFilterTable.
  if (has_extension(path, ".auf")) return info_filter(path);
  if (has_extension(path, ".auo")) return info_output(path);
  fprintf(stderr, "testhost: %s: not a filter (.auf) or output (.auo) plug-in\n", path.c_str());
  return 2;
}
