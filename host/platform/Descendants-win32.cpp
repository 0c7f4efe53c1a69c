// Descendants on Windows: this process in a job object of its own, which
// every process it starts joins (a child's run has a job of its own inside
// it): the job ends them when asked, and when this process ends, however
// it ends, as its handle to the job closes.

#include <windows.h>

#include <vector>

#include "Descendants.h"

namespace host {

namespace {

HANDLE job = nullptr;

}  // namespace

void adoptOrphans() {
    job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job ||
        !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess())) {
        // A process in a job that takes no other stays without: its
        // children's jobs still end what they start.
        if (job) CloseHandle(job);
        job = nullptr;
    }
}

void endDescendants() {
    if (!job) return;
    // Room for many processes; the list says how many there are.
    std::vector<char> room(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) + 4096 * sizeof(ULONG_PTR));
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(room.data());
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, list,
                                   static_cast<DWORD>(room.size()), nullptr)) {
        return;
    }
    const DWORD self = GetCurrentProcessId();
    for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) {
        const auto id = static_cast<DWORD>(list->ProcessIdList[i]);
        if (id == self) continue;
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id)) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, INFINITE);
            CloseHandle(process);
        }
    }
}

}  // namespace host
