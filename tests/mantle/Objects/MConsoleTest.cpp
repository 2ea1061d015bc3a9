/*
 * Checks the text, level, context and stack trace choice of the lines that static MConsole calls
 * write to the engine log, and the cases in which a line is held back. The calls take their
 * settings from the fixture's console, so tests change its fields to steer them, and disable it to
 * reach the behaviour without a console. A changed filter list takes part only after OnValidate or
 * RecompileFilters has compiled it. The capture collects what reaches the engine and is cleared
 * between cases, so that each check sees its own lines alone.
 */
#include "mantle/Objects/MConsole.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "engine/core/ProcessRegistry.h"
#include "mantle/Types/AssertionException.h"
#include "mantle/Types/Exceptions.h"
#include "tests/mantle/Support.h"

namespace Larkspan::Mantle {
namespace {

// Exists only to lend its name to the type tags.
struct LogQueue {};

class MConsoleTest : public Testing::ConsoleFixture {
protected:
    // The id can be any distinct address. Callers pass the address of a local, which outlives the
    // calls made with the context.
    static ConsoleContext SceneThing(std::string type, std::string name, std::string scene, const void* id) {
        ConsoleContext ctx;
        ctx.Identity = id;
        ctx.Alive = true;
        ctx.TypeName = std::move(type);
        ctx.Name = std::move(name);
        ctx.InScene = true;
        ctx.SceneName = std::move(scene);
        return ctx;
    }

};

TEST_F(MConsoleTest, LinesCarryPrefixLevelAndContext) {
    int panel = 0, dataAsset = 0, dead = 0;
    ConsoleContext asset;
    asset.Identity = &dataAsset;
    asset.Alive = true;
    asset.TypeName = "SkinTable";
    asset.Name = "";
    ConsoleContext destroyed = SceneThing("Ball", "Ball", "Game", &dead);
    // The names stay filled in, so the fallback to the console in the expected line comes from
    // this flag and not from missing text.
    destroyed.Alive = false;

    struct Case {
        const char* name;
        // The exact signature selects the overload taking a message and a context when the table
        // names Log, Warn or Error.
        void (*write)(std::string_view, const ConsoleContext&);
        std::string msg;
        ConsoleContext ctx;
        engine::LogLevel level;
        std::string text;
        std::string context;
    };
    // A context adds a type tag in front and a location behind: a scene path for things in a
    // scene, an asset name otherwise. The nameless asset shows "<no name>" in the text while the
    // entry's own context stays empty, and the console as its own context gets no type tag.
    const Case cases[] = {
        {"info without context", &MConsole::Log, "Saved", {}, engine::LogLevel::Info, "[MConsole] Saved", "MConsole"},
        {"error without context", &MConsole::Error, "Saved", {}, engine::LogLevel::Error, "[MConsole] Saved", "MConsole"},
        {"missing message", &MConsole::Log, "", {}, engine::LogLevel::Info, "[MConsole] ", "MConsole"},
        {"braces kept", &MConsole::Warn, "{0} {1}", {}, engine::LogLevel::Warning, "[MConsole] {0} {1}", "MConsole"},
        {"scene component", &MConsole::Error, "boom", SceneThing("SettingsPanel", "Panel", "Game", &panel),
         engine::LogLevel::Error, "[MConsole] [SettingsPanel] boom\n(scene path: \"Game/Panel\")", "Panel"},
        {"nameless asset", &MConsole::Warn, "stale", asset, engine::LogLevel::Warning,
         "[MConsole] [SkinTable] stale\n(asset name: \"<no name>\")", ""},
        {"destroyed context falls back to console", &MConsole::Log, "late", destroyed, engine::LogLevel::Info,
         "[MConsole] late", "MConsole"},
        {"console as context", &MConsole::Log, "self", console->SelfContext(), engine::LogLevel::Info,
         "[MConsole] self\n(asset name: \"MConsole\")", "MConsole"},
    };
    for (const auto& tc : cases) {
        capture.clear();
        tc.write(tc.msg, tc.ctx);
        auto entries = capture.entries();
        // Stops the test before entries[0] is read from an empty list.
        ASSERT_EQ(entries.size(), 1u) << tc.name;
        EXPECT_EQ(entries[0].level, tc.level) << tc.name;
        EXPECT_EQ(entries[0].message, tc.text) << tc.name;
        EXPECT_EQ(entries[0].context, tc.context) << tc.name;
    }
}

TEST_F(MConsoleTest, TypeFormsTagTheReadableTypeName) {
    // The template form and the typeid form must give the same tag, with the enclosing namespaces
    // left out.
    MConsole::Warn<LogQueue>("full");
    MConsole::Error(typeid(LogQueue), "gone");
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"[MConsole] [LogQueue] full", "[MConsole] [LogQueue] gone"}));
    EXPECT_EQ(capture.entries()[0].context, "MConsole");
}

TEST_F(MConsoleTest, NothingIsWrittenWithoutAConsole) {
    console->Disable();
    MConsole::Log("a");
    MConsole::Error("b");
    MConsole::Reached();
    MConsole::NFE(std::make_exception_ptr(std::runtime_error("c")));
    // With a console and the raising policy this call throws; without a console it returns
    // quietly.
    EXPECT_NO_THROW(MConsole::FailAssertion("d"));
    EXPECT_TRUE(capture.entries().empty());
    EXPECT_EQ(MConsole::Prefix(), MConsole::DEFAULT_MCONSOLE_PREFIX);
    EXPECT_TRUE(MConsole::RaiseExceptions());
    // The setting has no effect while the console is disabled: the getter goes on answering true.
    MConsole::SetRaiseExceptions(false);
    EXPECT_TRUE(MConsole::RaiseExceptions());
}

TEST_F(MConsoleTest, ReachedLinesUseTheirHeaderAtWarningLevel) {
    MConsole::Reached();
    MConsole::Reached<LogQueue>();
    auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, engine::LogLevel::Warning);
    // The header is followed by a space even when there is no message, so the expected text ends
    // in one.
    EXPECT_EQ(entries[0].message, "[MConsole] Reached! ");
    EXPECT_EQ(entries[1].message, "[MConsole] Reached! [LogQueue] <b>Reached!</b>");
}

TEST_F(MConsoleTest, NonFatalExceptionsSkipFauxOnes) {
    // Five calls give two lines. Faux exceptions are skipped both as a pointer and as an object,
    // and so is a null pointer; the others are written as "type: message" without the console
    // prefix.
    MConsole::NFE(std::make_exception_ptr(FauxException("quiet")));
    MConsole::NFE(FauxException());
    MConsole::NFE(std::exception_ptr());
    MConsole::NFE(std::make_exception_ptr(UnanticipatedException("map misuse")));
    MConsole::NFE(std::runtime_error("disk"));
    auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, engine::LogLevel::Exception);
    EXPECT_EQ(entries[0].message, "UnanticipatedException: map misuse");
    EXPECT_EQ(entries[1].message, "runtime_error: disk");
}

TEST_F(MConsoleTest, FailedAssertionRaisesOrWritesByPolicy) {
    try {
        MConsole::FailAssertion("bad");
        ADD_FAILURE() << "expected an assertion error";
    } catch (const AssertionException& e) {
        // The exception's own text holds just the prefix and header; the caller's message travels
        // separately in UserMessage.
        EXPECT_STREQ(e.what(), "[MConsole] Assertion failed!");
        EXPECT_EQ(e.UserMessage(), "bad");
    }
    EXPECT_TRUE(capture.entries().empty());

    MConsole::SetRaiseExceptions(false);
    MConsole::FailAssertion("bad");
    // Raising is switched back on first, so the next call shows that the NoThrow form writes a
    // line whatever the policy.
    MConsole::SetRaiseExceptions(true);
    MConsole::FailAssertionNoThrow("worse");
    auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].level, engine::LogLevel::Assert);
    EXPECT_EQ(entries[0].message, "[MConsole] Assertion failed! bad");
    EXPECT_EQ(entries[1].message, "[MConsole] Assertion failed! worse");
}

TEST_F(MConsoleTest, OnceOnlyLinesRememberBoundedKeys) {
    int owner = 0;
    ConsoleContext ctx = SceneThing("Map", "Map", "Game", &owner);
    // The memory tells lines apart by message and context together: the repeat with ctx is
    // dropped, but the same text without a context counts as new, which makes two lines.
    MConsole::ErrorOnce("misuse", ctx);
    MConsole::ErrorOnce("misuse", ctx);
    MConsole::ErrorOnce("misuse");
    EXPECT_EQ(capture.count("misuse"), 2);

    // Fill the memory: the next once-only call empties it first, so the line is new again.
    for (int i = 0; capture.count("misuse") == 2 && i < 300; ++i) MConsole::AlreadyLogged("filler " + std::to_string(i), {});
    // The fillers never contain "misuse", so the loop above runs all its 300 rounds. By then the
    // memory has been emptied at least once and the old key is gone, so this call writes a third
    // line.
    MConsole::ErrorOnce("misuse", ctx);
    EXPECT_EQ(capture.count("misuse"), 3);

    // A memory size of zero means nothing is remembered, so both calls below are written.
    console->m_LogOnceMemorySize = 0;
    MConsole::WarnOnce("again");
    MConsole::WarnOnce("again");
    EXPECT_EQ(capture.count("again"), 2);
}

TEST_F(MConsoleTest, OnceOnlyLineDroppedBeforeTheConsoleStaysDropped) {
    console->Disable();
    // The key is remembered although no line comes out, so the same call after Enable counts as a
    // repeat.
    MConsole::ErrorOnce("early");
    console->Enable();
    MConsole::ErrorOnce("early");
    EXPECT_FALSE(capture.contains("early"));
    // The console itself is back: other lines, once-only ones too, get through.
    MConsole::ErrorOnce("later");
    MConsole::Error("plain");
    EXPECT_EQ(capture.count("later"), 1);
    EXPECT_EQ(capture.count("plain"), 1);
}

TEST_F(MConsoleTest, PanicRaisesWithoutAConsole) {
    console->Disable();
    try {
        MConsole::Panic("lost");
        ADD_FAILURE() << "expected a raise";
    } catch (const UnanticipatedException& e) {
        EXPECT_STREQ(e.what(), "PANIC! lost\n(MConsole was destroyed = throwing this instead of crashing)");
    }
}

TEST_F(MConsoleTest, PanicWithAConsoleEndsTheProcess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The panic runs in a child process, which dies in place of the test program.
    EXPECT_DEATH(MConsole::Panic("lost"), "");
}

TEST_F(MConsoleTest, VerboseIsCompiledOutOfThisBuild) {
    MConsole::Verbose("chatty");
    // Compared with the build's own answer rather than with false, so the check holds whether or
    // not verbose lines are compiled in.
    EXPECT_EQ(capture.contains("chatty"), MConsole::VerboseCompiledIn());
    capture.clear();
    MConsole::VerboseLine("chatty", {}, false);
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"[MConsole] chatty"});
    console->Disable();
    capture.clear();
    // Unlike Log and Error, VerboseLine still writes without a console and falls back to the
    // default prefix.
    MConsole::VerboseLine("orphan", {}, false);
    EXPECT_EQ(capture.messages(), std::vector<std::string>{std::string(MConsole::DEFAULT_MCONSOLE_PREFIX) + " orphan"});
}

TEST_F(MConsoleTest, IgnoreFiltersDropByLevelAndPattern) {
    MConsoleFilter invertedWarnings(LogTypeFlags::Warning);
    invertedWarnings.Invert = true;
    struct Case {
        const char* name;
        std::vector<MConsoleFilter> filters;
        std::vector<std::string> written;  // of: error "Net down", error "Disk", warning "Net slow", info "Net ok"
    };
    // Filters name what to drop, and the last column lists what survives. A line goes as soon as
    // one rule matches, so the two type-only rules at the end remove both the warning and the info
    // line. The inverted "^Net" error rule drops "Disk" for missing the pattern, and "Net slow"
    // and "Net ok" for not being errors.
    const std::vector<Case> cases = {
        {"none", {}, {"Net down", "Disk", "Net slow", "Net ok"}},
        {"warnings only", {MConsoleFilter(LogTypeFlags::Warning)}, {"Net down", "Disk", "Net ok"}},
        {"all but warnings", {invertedWarnings}, {"Net slow"}},
        {"errors starting with Net", {MConsoleFilter(LogTypeFlags::Error, "^Net")}, {"Disk", "Net slow", "Net ok"}},
        // Inverted, a rule drops every level it does not cover, and the covered lines that miss.
        {"inverted pattern keeps only matching errors", {MConsoleFilter(LogTypeFlags::Error, "^Net").Inverted()},
         {"Net down"}},
        {"union of type-only rules", {MConsoleFilter(LogTypeFlags::Warning), MConsoleFilter(LogTypeFlags::Log)},
         {"Net down", "Disk"}},
    };
    int owner = 0;
    ConsoleContext ctx = SceneThing("Net", "Net", "Game", &owner);
    for (const auto& tc : cases) {
        console->m_IgnoreFilters = tc.filters;
        // Compiles the new list; without this the calls below would still be judged by the
        // previous case's filters.
        console->OnValidate();
        capture.clear();
        MConsole::Error("Net down");
        MConsole::Error("Disk");
        MConsole::Warn("Net slow");
        MConsole::Log("Net ok");
        std::vector<std::string> written;
        // Cuts off the 11 characters of prefix, so the rest compares with the bare messages in the
        // table.
        for (const auto& m : capture.messages()) written.push_back(m.substr(std::string("[MConsole] ").size()));
        EXPECT_EQ(written, tc.written) << tc.name;
    }

    // Filters see the bare message, before the context suffix is added.
    console->m_IgnoreFilters = {MConsoleFilter(LogTypeFlags::Error, "scene path")};
    console->OnValidate();
    capture.clear();
    // The context puts "scene path" into the finished line, so matching after the suffix was added
    // would drop it.
    MConsole::Error("boom", ctx);
    EXPECT_EQ(capture.count("boom"), 1);
}

TEST_F(MConsoleTest, TypeOnlyRulesAreFoldedAndTriedFirst) {
    console->m_IgnoreFilters = {MConsoleFilter(LogTypeFlags::Error, "x"), MConsoleFilter(LogTypeFlags::Warning),
                                MConsoleFilter(LogTypeFlags::Assert)};
    console->OnValidate();
    const auto& compiled = console->CompiledFilters();
    // Three rules become two: Warning and Assert merge into one mask, which moves ahead of the
    // Error pattern although that was listed first.
    ASSERT_EQ(compiled.size(), 2u);
    EXPECT_FALSE(compiled[0].Compiled());
    EXPECT_EQ(compiled[0].Types, LogTypeFlags::Warning | LogTypeFlags::Assert);
    EXPECT_TRUE(compiled[1].Compiled());

    MConsoleFilter both(LogTypeFlags::Error | LogTypeFlags::Warning);
    EXPECT_TRUE(both.IsMatch(LogTypeFlags::Error | LogTypeFlags::Warning, "m"));
    // A rule must cover every level passed in. Log is not among its types, so sharing Error is not
    // enough.
    EXPECT_FALSE(both.IsMatch(LogTypeFlags::Error | LogTypeFlags::Log, "m"));
}

TEST_F(MConsoleTest, BadPatternKeepsTheFiltersInForce) {
    console->m_IgnoreFilters = {MConsoleFilter(LogTypeFlags::Warning)};
    console->OnValidate();
    console->m_IgnoreFilters = {MConsoleFilter(LogTypeFlags::Error, "(unclosed")};
    // The throw comes before the compiled set is replaced. The earlier Warning rule therefore
    // still drops the next line, while the error gets through.
    EXPECT_THROW(console->RecompileFilters(), RegexParseException);
    capture.clear();
    MConsole::Warn("still dropped");
    MConsole::Error("(unclosed");
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"[MConsole] (unclosed"});
}

TEST_F(MConsoleTest, SlowPatternRaisesToTheLogger) {
    // A run of 60 letters can be split into "a" and "aa" in over two trillion ways, and the final
    // "b" makes each one fail. The matcher gives up after a time limit, and the exception reaches
    // whoever called Error.
    console->m_IgnoreFilters = {MConsoleFilter(LogTypeFlags::Error, "^(a|aa)+$")};
    console->OnValidate();
    const std::string evil = std::string(60, 'a') + "b";
    EXPECT_THROW(MConsole::Error(evil), RegexMatchTimeoutException);
}


TEST_F(MConsoleTest, StackTraceChoiceReachesTheEngineLine) {
    using engine::LogOption;
    struct Case {
        const char* name;
        void (*write)();
        LogOption option;
    };
    const Case cases[] = {
        {"info by default policy", [] { MConsole::Log("Saved"); }, LogOption::WithoutStackTrace},
        {"warning", [] { MConsole::Warn("Saved"); }, LogOption::WithStackTrace},
        {"error", [] { MConsole::Error("Saved"); }, LogOption::WithStackTrace},
        {"reached", [] { MConsole::Reached(); }, LogOption::WithStackTrace},
        {"assertion by its format", [] { MConsole::FailAssertionNoThrow("x"); }, LogOption::WithStackTrace},
        {"verbose with trace", [] { MConsole::VerboseLine("v", {}, true); }, LogOption::WithStackTrace},
        {"verbose without trace", [] { MConsole::VerboseLine("v", {}, false); }, LogOption::WithoutStackTrace},
    };
    // With full traces switched on in the engine for these levels, an empty trace has to come from
    // the line's own option.
    for (engine::LogLevel level : {engine::LogLevel::Info, engine::LogLevel::Warning, engine::LogLevel::Assert})
        engine::Log::setStackTraceMode(level, engine::StackTraceMode::Full);
    for (const Case& c : cases) {
        capture.clear();
        c.write();
        const auto entries = capture.entries();
        ASSERT_EQ(entries.size(), 1u) << c.name;
        EXPECT_EQ(entries[0].option, c.option) << c.name;
        EXPECT_EQ(entries[0].stackTrace.empty(), c.option == LogOption::WithoutStackTrace) << c.name;
    }

    // The console's info policy, and the formats' own options, are what the line asks for.
    console->m_LogStackTracePolicy = Mantle::LogOption::WithStackTrace;
    // The qualified name reaches Mantle's LogOption, because the using-declaration above makes the
    // bare name mean the engine's.
    console->m_ReachedFormat.LogOption = Mantle::LogOption::WithoutStackTrace;
    capture.clear();
    // Both settings are now the opposite of what the table expected, so a fixed choice in the code
    // would fail here.
    MConsole::Log("Saved");
    MConsole::Reached();
    const auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].option, LogOption::WithStackTrace);
    EXPECT_FALSE(entries[0].stackTrace.empty());
    EXPECT_EQ(entries[1].option, LogOption::WithoutStackTrace);
    EXPECT_TRUE(entries[1].stackTrace.empty());
}

}  // namespace
}  // namespace Larkspan::Mantle
