// The test interface: the fault table, the records, and the reset that puts every module back.
#include "core/testing/testing.h"

#include "core/graphics/ddraw_objects.h"
#include "core/graphics/ddraw_state.h"
#include "core/win32/files.h"
#include "core/win32/kernel.h"
#include "core/sound/sound.h"
#include "core/win32/user.h"

namespace plat {
namespace {

// Holds the armed faults and the logs in plain globals and answers the core and the tests from
// them. InjectedFault does two jobs in one call: it logs the operation while recording is on, then
// asks the faults, in the order they were armed, whether this call should fail. The Note functions
// append to the other logs. Readers get views of the live vectors, so a view must not be held
// across a call that appends or clears.
constexpr size_t kMaxDebugLines = 10000;

struct Armed {
    Fault fault;
    int   seen = 0;  // matching calls so far
};

std::vector<Armed>        g_faults;
std::vector<CallRecord>   g_calls;
bool                      g_recording = false;
std::vector<WindowRecord> g_windows;
std::vector<std::string>  g_debugLines;

bool Matches(std::string_view wantOperation, std::string_view wantSubject, std::string_view operation,
             std::string_view subject)
{
    return wantOperation == operation && (wantSubject.empty() || wantSubject == subject);
}

}  // namespace

void ResetForTests()
{
    // The modules go first and the tables here last, so whatever a module's reset might log is
    // wiped as well.
    ResetWindowState();
    ResetKernelState();
    ResetFileState();
    ddraw::ResetForTests();
    ResetSoundState();
    g_faults.clear();
    g_calls.clear();
    g_recording = false;
    g_windows.clear();
    g_debugLines.clear();
}

void ArmFault(Fault fault)
{
    g_faults.push_back({std::move(fault), 0});
}

void ClearFaults()
{
    g_faults.clear();
}

std::optional<int64_t> InjectedFault(std::string_view operation, std::string_view subject)
{
    // Logged before the faults are asked, so a call that is made to fail still counts in
    // CallCount.
    if (g_recording) g_calls.push_back({std::string(operation), std::string(subject)});
    // The common case in a real run: nothing armed, nothing allocated.
    for (auto& a : g_faults) {
        if (!Matches(a.fault.operation, a.fault.subject, operation, subject)) continue;
        // With skip 2 and count 1, n runs 0, 1, 2, 3: two calls pass, the third fails, the fourth
        // passes again. The call that fires returns at once, so a matching fault armed later does
        // not count it.
        const int n = a.seen++;
        if (n < a.fault.skip) continue;
        if (a.fault.count >= 0 && n - a.fault.skip >= a.fault.count) continue;
        return a.fault.result;
    }
    return std::nullopt;
}

void RecordCalls(bool on)
{
    g_recording = on;
}

void ClearCalls()
{
    g_calls.clear();
}

std::span<const CallRecord> Calls()
{
    return g_calls;
}

bool WasCalled(std::string_view operation, std::string_view subject)
{
    return CallCount(operation, subject) > 0;
}

int CallCount(std::string_view operation, std::string_view subject)
{
    int n = 0;
    for (const auto& c : g_calls)
        if (Matches(operation, subject, c.operation, c.subject)) ++n;
    return n;
}

void NoteWindowCreated(WindowRecord record)
{
    g_windows.push_back(std::move(record));
}

std::span<const WindowRecord> CreatedWindows()
{
    return g_windows;
}

void NoteDebugLine(std::string_view text)
{
    if (g_debugLines.size() < kMaxDebugLines) g_debugLines.emplace_back(text);
}

const std::vector<std::string>& DebugLines()
{
    return g_debugLines;
}

LiveObjects CountLiveObjects()
{
    return ddraw::CountLiveObjects();
}

void LoseSurfaces()
{
    ddraw::LoseSurfaces();
}

void SetDirectDrawActive(bool active)
{
    ddraw::OnAppActivate(active);
}

void KeepSurfaceWrites(bool on)
{
    ddraw::KeepWrites(on);
}

SurfaceWriteCounts CountSurfaceWrites()
{
    const ddraw::WriteCounts& c = ddraw::Counts();
    return {c.carriedOut, c.foundDone};
}

}  // namespace plat
