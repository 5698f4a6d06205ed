// Fault injection and call records for tests. The core asks at each operation's entry; nothing is
// armed unless a test arms it (through the headless backend), so real runs never see a fault.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace plat {

// `operation` is the API name ("SetDisplayMode", "LoadImageA", "GetDC", "Blt", ...). `subject` narrows
// it to one object, empty matching any: the name passed for LoadImageA, _lopen and FindResourceA, and
// for surface methods the surface: "primary", "backbuffer", or "offscreen1", "offscreen2", ... in the
// order of creation since DirectDrawCreate. `result` is the HRESULT, BOOL or handle value to return
// (0 for NULL). The first `skip` matching calls pass; then `count` calls fail (-1: all of them).
struct Fault {
    std::string operation;
    std::string subject;
    int64_t     result = 0;
    int         skip = 0;
    int         count = -1;
};

void ArmFault(Fault fault);
void ClearFaults();
std::optional<int64_t> InjectedFault(std::string_view operation, std::string_view subject = {});

struct CallRecord {
    std::string operation;
    std::string subject;
};

// Every operation that consults InjectedFault is recorded while recording is on (off by default).
void RecordCalls(bool on);
void ClearCalls();
std::span<const CallRecord> Calls();
bool WasCalled(std::string_view operation, std::string_view subject = {});

}  // namespace plat
