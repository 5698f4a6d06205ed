/*
 * Keeps a process-wide list of armed faults and a log of calls. An operation asks InjectedFault on
 * entry: the call is logged if recording is on, then armed faults are tried in arming order, and
 * the first that applies supplies the result.
 */
#include "faults.h"

#include <vector>

namespace plat {
namespace {

struct Armed {
    Fault fault;
    int   seen = 0;  // matching calls so far
};

std::vector<Armed>      g_faults;
std::vector<CallRecord> g_calls;
bool                    g_recording = false;

bool Matches(const Fault& f, std::string_view operation, std::string_view subject)
{
    return f.operation == operation && (f.subject.empty() || f.subject == subject);
}

}  // namespace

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
    if (g_recording) g_calls.push_back({std::string(operation), std::string(subject)});
    // The common case in a real run: nothing armed, nothing allocated.
    for (auto& a : g_faults) {
        if (!Matches(a.fault, operation, subject)) continue;
        // Counted even when the call passes: skip 1 and count 2 let call 0 through, fail calls 1
        // and 2, and from call 3 on leave the decision to later entries.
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
    for (const auto& c : g_calls)
        if (c.operation == operation && (subject.empty() || c.subject == subject)) return true;
    return false;
}

}  // namespace plat
