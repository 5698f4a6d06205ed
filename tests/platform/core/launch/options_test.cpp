// The layer's command line: which options it takes, what it answers on its own, and what the
// game is left with.
#include "core/launch/options.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Action = plat::Options::Action;

// One command line and all that parsing must make of it. Every field is compared in each case, so
// a case also shows what an option leaves alone.
struct ParseCase {
    std::vector<const char*> args;  // after the program's name
    Action action;
    // Empty when neither --windowed nor --fullscreen was given. That differs from false: an empty
    // value lets PLOMEK_WINDOWED decide, while false overrides it.
    std::optional<bool> windowed;
    bool noVsync;
    // The option that parsing stopped at, exactly as typed. It is filled for Unknown and also for
    // NoFile, where it names the option whose file is missing or unusable.
    std::string unknown;
    // The game's words joined by single spaces, so {"a", "--windowed", "b"} leaves "a b".
    std::string commandLine;
};

// A file name that is empty or holds a quote is answered with NoFile, since the quotes put around
// the name could not enclose it. A name that begins with a dash is still a file when it follows
// --verify.
const ParseCase kCases[] = {
    {{}, Action::Run, std::nullopt, false, "", ""},
    {{"--windowed"}, Action::Run, true, false, "", ""},
    {{"--fullscreen"}, Action::Run, false, false, "", ""},
    {{"--windowed", "--fullscreen"}, Action::Run, false, false, "", ""},  // the last one counts
    {{"--fullscreen", "--windowed"}, Action::Run, true, false, "", ""},
    {{"--no-vsync"}, Action::Run, std::nullopt, true, "", ""},
    {{"--help"}, Action::Help, std::nullopt, false, "", ""},
    {{"-h"}, Action::Help, std::nullopt, false, "", ""},
    {{"--version"}, Action::Version, std::nullopt, false, "", ""},
    {{"--bogus"}, Action::Unknown, std::nullopt, false, "--bogus", ""},
    {{"-x"}, Action::Unknown, std::nullopt, false, "-x", ""},
    {{"--help=1"}, Action::Unknown, std::nullopt, false, "--help=1", ""},
    {{"--Windowed"}, Action::Unknown, std::nullopt, false, "--Windowed", ""},
    // The first option that ends the program decides.
    {{"--help", "--bogus"}, Action::Help, std::nullopt, false, "", ""},
    {{"--bogus", "--help"}, Action::Unknown, std::nullopt, false, "--bogus", ""},
    {{"--windowed", "--version"}, Action::Version, true, false, "", ""},
    // Words go to the game, options around them are still taken.
    {{"level", "two"}, Action::Run, std::nullopt, false, "", "level two"},
    {{"a", "--windowed", "b"}, Action::Run, true, false, "", "a b"},
    {{"-"}, Action::Run, std::nullopt, false, "", "-"},
    // After "--" everything is the game's, options and all; "--" itself is not passed on.
    {{"--", "--help", "-x"}, Action::Run, std::nullopt, false, "", "--help -x"},
    {{"--no-vsync", "--", "--windowed"}, Action::Run, std::nullopt, true, "", "--windowed"},
    {{"--", "--"}, Action::Run, std::nullopt, false, "", "--"},
    // A replay's file goes to the game in quotes, as Windows hands a name with spaces to WinMain.
    {{"--replay", "my game.replay"}, Action::Run, std::nullopt, false, "", "--replay \"my game.replay\""},
    {{"--windowed", "--verify", "-x.replay"}, Action::Run, true, false, "", "--verify \"-x.replay\""},
    {{"--verify"}, Action::NoFile, std::nullopt, false, "--verify", ""},
    {{"--replay", ""}, Action::NoFile, std::nullopt, false, "--replay", ""},
    {{"--replay", "a\"b"}, Action::NoFile, std::nullopt, false, "--replay", ""},
};

TEST(Options, ParseTable)
{
    for (const ParseCase& c : kCases) {
        // Parsing takes a whole argv, so the program's name goes first and is not counted among
        // the options or words.
        std::vector<const char*> argv = {"plomek"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // Joins the arguments for the failure message, because the cases have no names of their
        // own.
        std::string shown;
        for (const char* a : c.args) shown += std::string(" ") + a;
        const plat::Options o = plat::ParseOptions(argv);
        EXPECT_EQ(o.action, c.action) << shown;
        EXPECT_EQ(o.display.windowed, c.windowed) << shown;
        EXPECT_EQ(o.display.noVsync, c.noVsync) << shown;
        EXPECT_EQ(o.unknown, c.unknown) << shown;
        EXPECT_EQ(o.commandLine, c.commandLine) << shown;
    }
}

// Mute ends up in o.sound, apart from the display choices, and leaves no trace in the game's
// command line. Behind "--" it is an ordinary word: mute stays false and the game gets "--mute".
TEST(Options, MuteIsALaunchChoiceLikeTheDisplayOnes)
{
    const struct {
        std::vector<const char*> args;
        bool mute;
        std::string commandLine;
    } kMutes[] = {
        {{"--mute"}, true, ""},
        {{"--windowed", "--mute", "level"}, true, "level"},
        {{"--", "--mute"}, false, "--mute"},
        {{}, false, ""},
    };
    for (const auto& c : kMutes) {
        std::vector<const char*> argv = {"plomek"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const plat::Options o = plat::ParseOptions(argv);
        EXPECT_EQ(o.action, Action::Run);
        EXPECT_EQ(o.sound.mute, c.mute) << c.commandLine;
        EXPECT_EQ(o.commandLine, c.commandLine);
    }
}

TEST(Options, NoArgumentsAtAll)
{
    // Some launchers start a program with an empty argv.
    const plat::Options o = plat::ParseOptions({});
    // With no element at all there is no program name to skip, so parsing must not count on
    // argv[0] being there; the result is a plain run.
    EXPECT_EQ(o.action, Action::Run);
    EXPECT_EQ(o.commandLine, "");
}

// What AnswerOptions did with one command line: the code it returned and the text it wrote to each
// stream.
struct Answer {
    // Empty means the program is not to end here and the game starts; 0 is a real exit code, so it
    // cannot stand for that.
    std::optional<int> exitCode;
    std::string out, err;
};

// Reads everything written to f and closes it, so the caller must not use f again. As
// std::tmpfile's files vanish when closed, nothing is left to clean up.
std::string Contents(std::FILE* f)
{
    // The position is at the end after writing, and C requires a repositioning call between
    // writing to a stream and reading from it.
    std::rewind(f);
    std::string s;
    // c is an int so that EOF stays distinct from a byte of value 0xFF.
    for (int c; (c = std::fgetc(f)) != EOF;) s += static_cast<char>(c);
    std::fclose(f);
    return s;
}

// Runs parsing and answering together, as a launch would, with temporary files in place of the
// standard streams. Callers pass only the arguments; the program's name is put in front here.
Answer AnswerFor(std::vector<const char*> argv)
{
    argv.insert(argv.begin(), "plomek");
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Answer a;
    a.exitCode = plat::AnswerOptions(plat::ParseOptions(argv), out, err);
    // Only now, after AnswerOptions has returned, may the files be read, since Contents closes
    // them.
    a.out = Contents(out);
    a.err = Contents(err);
    return a;
}

TEST(Options, HelpGoesToStandardOutputAndEndsWithZero)
{
    for (const char* opt : {"--help", "-h"}) {
        const Answer a = AnswerFor({opt});
        EXPECT_EQ(a.exitCode, 0) << opt;
        EXPECT_EQ(a.err, "") << opt;
        // rfind with position 0 can match only at the very start, so this asks whether the text
        // begins with the usage line.
        EXPECT_EQ(a.out.rfind("Usage: plomek", 0), 0u) << a.out;
        // The variables and the manual page must be mentioned as well as the options; a new option
        // belongs in this list too.
        for (const char* listed : {"--windowed", "--fullscreen", "--no-vsync", "--mute", "PLOMEK_MUTE", "--help", "--version",
                                   "PLOMEK_WINDOWED", "PLOMEK_NO_VSYNC", "plomek(6)"})
            EXPECT_NE(a.out.find(listed), std::string::npos) << listed;
    }
}

TEST(Options, VersionIsTheProjectsVersion)
{
    const Answer a = AnswerFor({"--version"});
    EXPECT_EQ(a.exitCode, 0);
    // PLOMEK_VERSION is joined to its neighbours as adjacent literals, so it has to be defined as
    // a quoted string.
    EXPECT_EQ(a.out, "plomek " PLOMEK_VERSION "\n");
    EXPECT_EQ(a.err, "");
}

// Standard output stays empty, so a script that reads it never takes the complaint for a result.
TEST(Options, AnUnknownOptionIsOneLineOnStandardErrorAndCodeTwo)
{
    const Answer a = AnswerFor({"--fulscreen"});
    EXPECT_EQ(a.exitCode, 2);
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, "plomek: unknown option '--fulscreen'; 'plomek --help' lists the options\n");
}

TEST(Options, AnUnknownOptionCannotWriteControlCharactersToTheTerminal)
{
    // ESC ]0; up to BEL is the sequence that sets a terminal's title. Each of the two control
    // characters must come out as '?' and the printable rest unchanged, giving "--?]0;owned?".
    const Answer a = AnswerFor({"--\x1b]0;owned\x07"});
    EXPECT_EQ(a.exitCode, 2);
    EXPECT_EQ(a.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(a.err.find('\x07'), std::string::npos);
    EXPECT_NE(a.err.find("--?]0;owned?"), std::string::npos) << a.err;
}

// A run returns no exit code and prints nothing, whatever display options or words come with it.
TEST(Options, RunningTheGameAnswersNothing)
{
    const Answer a = AnswerFor({"--windowed", "word"});
    EXPECT_FALSE(a.exitCode.has_value());
    EXPECT_EQ(a.out, "");
    EXPECT_EQ(a.err, "");
}

// The environment's values: each case sets one variable (nullptr: unset) and reads it once.
struct EnvCase {
    const char* value;
    std::optional<int64_t> read;  // Switch: 1 or 0; Choice: the place; Nanoseconds: the time
    bool told;                    // one line on standard error
};

// Runs one reader over a list of values for a single variable. read gets the variable's name and
// the stream for complaints, and returns its result as an optional int64_t, so that switches,
// choices and times can share this loop. The variable is unset again at the end, which keeps it
// out of later tests.
template <class Read>
void ExpectEnv(const char* name, std::initializer_list<EnvCase> cases, Read read)
{
    for (const EnvCase& c : cases) {
        // nullptr needs a label of its own, as it stands for an unset variable and not for an
        // empty one.
        SCOPED_TRACE(c.value ? c.value : "unset");
        if (c.value)
            ::setenv(name, c.value, 1);
        else
            ::unsetenv(name);
        // A fresh file for each case, so that a line told for one value cannot be taken for the
        // next one's.
        std::FILE* err = std::tmpfile();
        const std::optional<int64_t> got = read(name, err);
        const std::string said = Contents(err);
        EXPECT_EQ(got, c.read);
        if (c.told) {
            // The line must name the variable at fault, right after the program's name.
            EXPECT_EQ(said.rfind(std::string("plomek: ") + name + "=", 0), 0u) << said;
            // The first newline is also the last character, so there is one line and it is
            // finished.
            EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
            EXPECT_EQ(said.find('\x1b'), std::string::npos) << "no control characters to the terminal";
        } else {
            EXPECT_EQ(said, "");
        }
    }
    ::unsetenv(name);
}

// A refused value reads as 0, the same as an unset one; only the line on standard error tells them
// apart. The match is exact, so "1 " with its trailing space is refused.
TEST(Environment, ASwitchIsOneOrZeroAndAnythingElseIsToldAndOff)
{
    ExpectEnv("PLOMEK_TEST_SWITCH",
              {{nullptr, 0, false}, {"", 0, false}, {"1", 1, false}, {"0", 0, false}, {"yes", 0, true},
               {"true", 0, true}, {"1 ", 0, true}, {"\x1b[2J", 0, true}},
              [](const char* name, std::FILE* err) -> std::optional<int64_t> { return plat::EnvSwitch(name, err); });
}

// The answer is the place in the list handed over: "surface" is 0 and "gpu" is 1. Case matters,
// and a list of choices is not itself a choice. An empty value counts as unset and is not told.
TEST(Environment, AChoiceNotAmongTheChoicesIsToldAndUnset)
{
    ExpectEnv("PLOMEK_TEST_CHOICE",
              {{nullptr, std::nullopt, false}, {"", std::nullopt, false}, {"surface", 0, false}, {"gpu", 1, false},
               {"GPU", std::nullopt, true}, {"opengl", std::nullopt, true}, {"gpu,surface", std::nullopt, true}},
              [](const char* name, std::FILE* err) -> std::optional<int64_t> {
                  const auto place = plat::EnvChoice(name, {"surface", "gpu"}, err);
                  // Turns the place into ExpectEnv's common type and keeps "no choice" apart from
                  // place 0.
                  return place ? std::optional<int64_t>(int64_t(*place)) : std::nullopt;
              });
}

TEST(Environment, ATimeThatDoesNotParseOrLiesAheadIsToldAndUnset)
{
    // A fixed now in place of the clock makes the border testable: kNow itself is accepted and
    // kNow + 1 is refused. Being static, it can be used in the lambda without a capture.
    static constexpr int64_t kNow = 1798169793708900000;
    // Digits alone are accepted, from the first character to the last, so signs, leading spaces,
    // fractions and exponents are refused. "0" is a valid time and must not be mistaken for unset.
    ExpectEnv("PLOMEK_TEST_T0",
              {{nullptr, std::nullopt, false},
               {"1798169793000000000", 1798169793000000000, false},
               {"0", 0, false},
               {"1798169793708900000", kNow, false},
               {"garbage", std::nullopt, true},
               {"12abc", std::nullopt, true},
               {"-5", std::nullopt, true},
               {"+5", std::nullopt, true},
               {" 5", std::nullopt, true},
               {"1798169793708900001", std::nullopt, true},  // after now: a negative time taken
               {"99999999999999999999", std::nullopt, true},  // more than 64 bits hold
               {"1.5e18", std::nullopt, true}},
              [](const char* name, std::FILE* err) { return plat::EnvNanoseconds(name, kNow, err); });
}

// What the backend is handed when the window opens: the command line first, then the variables.
TEST(Launch, TheBackendIsHandedTheLaunchsChoices)
{
    using Renderer = plat::backend::Launch::Renderer;
    // The first fields are what the user chose and the later ones what the backend must get. The
    // option beats the variable: false with PLOMEK_WINDOWED=1 still gives a full screen. vsync is
    // the reverse of the option and variable that switch it off, so it is true when neither is
    // given.
    const struct {
        std::optional<bool> windowedOption;
        bool noVsyncOption;
        std::vector<std::pair<const char*, const char*>> env;
        bool windowed, vsync;
        Renderer renderer;
        std::optional<int64_t> startNs;
    } cases[] = {
        {std::nullopt, false, {}, false, true, Renderer::Any, std::nullopt},
        {true, false, {}, true, true, Renderer::Any, std::nullopt},
        {std::nullopt, false, {{"PLOMEK_WINDOWED", "1"}}, true, true, Renderer::Any, std::nullopt},
        {false, false, {{"PLOMEK_WINDOWED", "1"}}, false, true, Renderer::Any, std::nullopt},
        {std::nullopt, true, {}, false, false, Renderer::Any, std::nullopt},
        {std::nullopt, false, {{"PLOMEK_NO_VSYNC", "1"}}, false, false, Renderer::Any, std::nullopt},
        {std::nullopt, false, {{"PLOMEK_RENDERER", "surface"}}, false, true, Renderer::Surface, std::nullopt},
        {std::nullopt, false, {{"PLOMEK_RENDERER", "gpu"}}, false, true, Renderer::Gpu, std::nullopt},
        {std::nullopt, false, {{"PLOMEK_T0_NS", "5"}}, false, true, Renderer::Any, 5},
    };
    // Every variable a case may set. One that is added to the cases but not here would leak into
    // the cases after it and into later tests.
    const char* names[] = {"PLOMEK_WINDOWED", "PLOMEK_NO_VSYNC", "PLOMEK_RENDERER", "PLOMEK_T0_NS"};
    for (const auto& c : cases) {
        // Clears what the previous case set, and whatever the surrounding shell had set before the
        // test began.
        for (const char* name : names) ::unsetenv(name);
        for (const auto& [name, value] : c.env) ::setenv(name, value, 1);
        // These options are shared by the whole process. They and the variables must be in place
        // before LaunchForWindow, which combines the two.
        plat::LaunchDisplayOptions() = plat::DisplayOptions{c.windowedOption, c.noVsyncOption};
        const plat::backend::Launch launch = plat::LaunchForWindow();
        const std::string what = c.env.empty() ? std::string("no variable") : c.env[0].first;
        EXPECT_EQ(launch.windowed, c.windowed) << what;
        EXPECT_EQ(launch.vsync, c.vsync) << what;
        EXPECT_EQ(launch.renderer, c.renderer) << what;
        EXPECT_EQ(launch.startNs, c.startNs) << what;
    }
    // Puts variables and options back to nothing chosen, so that later tests in this process do
    // not inherit the last case.
    for (const char* name : names) ::unsetenv(name);
    plat::LaunchDisplayOptions() = {};
}

}  // namespace
