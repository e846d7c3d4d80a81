// The helper process's start and end (bridge_effect.h). It gets exactly four
// handles, by inheritance of duplicates made for this one start, and lives
// in a job that ends it when tonebarrow's handle closes; it also watches
// this process.
#include <stdio.h>
#include <string.h>

#include "bridge_effect.h"

namespace {

const char helper_name[] = "tonebarrow_bridge64.exe";

HANDLE inheritable(HANDLE h) {
  HANDLE out = nullptr;
  if (!h) return nullptr;
  DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &out, 0, TRUE, DUPLICATE_SAME_ACCESS);
  return out;
}

// A job that ends the helper when its last handle (ours) closes, also when
// this process is killed; the helper watches this process as well.
HANDLE make_job() {
  HANDLE job = CreateJobObjectA(nullptr, nullptr);
  if (!job) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags =
      JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

}  // namespace

bool helper_path(char (&out)[MAX_PATH]) {
  HMODULE self = nullptr;
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&helper_path), &self))
    return false;
  DWORD n = GetModuleFileNameA(self, out, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return false;
  char* slash = strrchr(out, '\\');
  char* cut = slash ? slash + 1 : out;
  if (static_cast<size_t>(cut - out) + sizeof helper_name > MAX_PATH) return false;
  memcpy(cut, helper_name, sizeof helper_name);
  return true;
}

// The helper gets exactly four handles, by inheritance of duplicates made
// inheritable for this one start: the control section, the two events and
// this process (to watch). Its command line carries their values.
bool start_helper(BridgedEffect* b, const char* exe) {
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0);
  HANDLE passed[4] = {inheritable(b->control_section), inheritable(b->request_event),
                      inheritable(b->answer_event), self};
  bool ok = passed[0] && passed[1] && passed[2] && passed[3];
  char cmd[MAX_PATH + 96];
  snprintf(cmd, sizeof cmd, "\"%s\" %lu %lu %lu %lu", exe, static_cast<unsigned long>(reinterpret_cast<uintptr_t>(passed[0])),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(passed[1])),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(passed[2])),
           static_cast<unsigned long>(reinterpret_cast<uintptr_t>(passed[3])));
  SIZE_T attr_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &attr_size);
  char attr_storage[256];
  STARTUPINFOEXA si = {};
  si.StartupInfo.cb = sizeof si;
  if (attr_size <= sizeof attr_storage) {
    si.lpAttributeList = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attr_storage);
    if (!InitializeProcThreadAttributeList(si.lpAttributeList, 1, 0, &attr_size) ||
        !UpdateProcThreadAttribute(si.lpAttributeList, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, passed, sizeof passed,
                                   nullptr, nullptr))
      si.lpAttributeList = nullptr;
  }
  PROCESS_INFORMATION pi = {};
  DWORD flags = CREATE_SUSPENDED | CREATE_NO_WINDOW | (si.lpAttributeList ? EXTENDED_STARTUPINFO_PRESENT : 0);
  // Under load Wine now and then refuses a start that works a moment later
  // (seen in one start of a few hundred): a few tries before giving up.
  for (int tries = 0; ok && tries < 4; ++tries) {
    if (tries) Sleep(50 * tries);
    if (CreateProcessA(exe, cmd, nullptr, nullptr, TRUE, flags, nullptr, nullptr, &si.StartupInfo, &pi)) break;
    if (tries == 3) ok = false;
  }
  if (si.lpAttributeList) DeleteProcThreadAttributeList(si.lpAttributeList);
  for (HANDLE& h : passed) close_handle(h);
  if (!ok) return false;
  b->process = pi.hProcess;
  b->helper_thread = pi.dwThreadId;
  b->job = make_job();
  if (b->job) AssignProcessToJobObject(b->job, pi.hProcess);
  ResumeThread(pi.hThread);
  CloseHandle(pi.hThread);
  return true;
}

void end_helper(BridgedEffect* b) {
  if (b->process) {
    TerminateProcess(b->process, 0);  // already ended when it quit as asked
    WaitForSingleObject(b->process, BRIDGE_TIMEOUT_SHORT_MS);
  }
  close_handle(b->process);
  close_handle(b->job);
}
