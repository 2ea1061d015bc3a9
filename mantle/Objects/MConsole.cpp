/*
 * Turns static logging calls into engine log lines, shaped by the settings of the current console.
 * A typical writer fetches Current(), tests the text against the compiled filters, completes the
 * context and passes the prefixed text to Emit; exceptions go straight to the engine log without
 * prefix or context text. Once-only calls first pass through a static set of hashes that belongs
 * to no console instance. Edited filter settings have no effect until RecompileFilters has run,
 * because writers read the compiled copy.
 */
#include "mantle/Objects/MConsole.h"

#include <bit>
#include <cstdlib>
#include <functional>

#include "engine/core/ProcessRegistry.h"
#include "engine/loop/Application.h"
#include "mantle/Static/Strings.h"
#include "mantle/Types/AssertionException.h"
#include "mantle/Types/Exceptions.h"

namespace Larkspan::Mantle {

// Holds 32-bit keys rather than messages. Being static, it is shared by all once-only writers,
// whatever their severity.
std::unordered_set<std::uint32_t> MConsole::s_LoggedOnceHashes;

namespace {

// The once-only memory lives for the run; a test starts each case with a fresh one.
// The console asset is loaded with the code, before anything can log.
engine::StartupHook s_LoadConsole{engine::StartupPhase::AfterCodeLoaded, "Mantle.MConsole", [] {
    MConsole* console = nullptr;
    // The pointer is dropped here; writers fetch the console again through Current() on every
    // call.
    MConsole::TryGuarantee(console);
}, -2000};

engine::ResetOnTestReset s_ResetOnce{"MConsole.LoggedOnce", [] { MConsole::ClearOnceMemory(); }};

// Rich-text tags such as <color="orange"> and </color> mean nothing in a plain log.
std::string StripTags(const std::string& text) { return Strings::Coerce(Strings::RemoveHypertextTags(text)); }

// The tag becomes part of the message itself, so ignore filters can match on it. A type named Door
// with the text "stuck" gives "[Door] stuck"; an empty text leaves "[Door] " with its trailing
// space.
std::string TypeTag(const std::type_info& type, std::string_view msg) {
    std::string text = "[";
    text += TypeNames::Of(type);
    text += "] ";
    text += msg;
    return text;
}

}  // namespace

// --- the asset ------------------------------------------------------------------------------

MConsole::MConsole() = default;
MConsole::~MConsole() = default;

// The tags must go before ReachedMessage or AssertMessage is first called, since both cache a
// header copied from these fields.
void MConsole::OnAwake() {
    m_MConsolePrefix = StripTags(m_MConsolePrefix);
    m_ReachedFormat.BaseMessage = StripTags(m_ReachedFormat.BaseMessage);
    m_AssertionFailedFormat.BaseMessage = StripTags(m_AssertionFailedFormat.BaseMessage);
    RecompileFilters();
}

// The cached headers are cleared before the filters are compiled, so new header text takes effect
// even when a bad pattern raises out of RecompileFilters.
void MConsole::OnValidate() {
    AssetSingleton::OnValidate();
    m_FormattedReachedMessage.clear();
    m_FormattedAssertMessage.clear();
    RecompileFilters();
}

void MConsole::ClearOnceMemory() { s_LoggedOnceHashes.clear(); }

const std::string& MConsole::ReachedMessage() {
    // An empty string marks a header not yet built. With the default settings stripped of their
    // tags, the result is "[MConsole] Reached!", kept until OnValidate clears it.
    if (m_FormattedReachedMessage.empty())
        m_FormattedReachedMessage = m_MConsolePrefix + " " + m_ReachedFormat.BaseMessage;
    return m_FormattedReachedMessage;
}

const std::string& MConsole::AssertMessage() {
    if (m_FormattedAssertMessage.empty())
        m_FormattedAssertMessage = m_MConsolePrefix + " " + m_AssertionFailedFormat.BaseMessage;
    return m_FormattedAssertMessage;
}

// The first match decides, so the order set by RecompileFilters affects cost but not the outcome.
// With no compiled filters nothing is ignored.
bool MConsole::ShouldIgnore(LogType level, std::string_view msg) const {
    for (const auto& filter : m_RtIgnoreFilters)
        if (filter.IsMatch(level, msg)) return true;
    return false;
}

void MConsole::RecompileFilters() {
    std::vector<MConsoleFilter> compiled;
    if (!m_IgnoreFilters.empty()) {
        // Type-only rules fold into one bit test, tried before any pattern.
        LogTypeFlags typeOnly = LogTypeFlags::None;
        std::vector<MConsoleFilter> patterns;
        // Each filter is taken by value, so compiling and moving it leaves the editable list in
        // m_IgnoreFilters untouched.
        for (auto filter : m_IgnoreFilters) {
            filter.RecompileRegex();
            if (filter.Compiled()) patterns.push_back(std::move(filter));
            else typeOnly = typeOnly | (filter.Invert ? ~filter.Types : filter.Types);
        }
        if (typeOnly != LogTypeFlags::None) compiled.emplace_back(typeOnly);
        for (auto& p : patterns) compiled.push_back(std::move(p));
    }
    // The live list is replaced only after every pattern has compiled; an exception thrown earlier
    // leaves it intact.
    m_RtIgnoreFilters = std::move(compiled);
}

// Both arguments are in-out. A missing or dead context is replaced by the console itself and the
// text stays as it was, so callers pass copies and must emit with the changed context rather than
// the one they received.
void MConsole::FixupMessageContext(std::string& msg, ConsoleContext& ctx) const {
    if (!ctx.Present() || !ctx.Alive) {
        ctx = SelfContext();
        return;
    }
    if (m_IncludeContextInMessages) msg = AppendContext(msg, ctx);
}

// Puts the type in front and the location on a second line. For type Door, scene Main, an empty
// name and the text "stuck", the result is "[Door] stuck" followed by (scene path: "Main/<no
// name>"). The console's own type is left out.
std::string MConsole::AppendContext(std::string_view msg, const ConsoleContext& ctx) {
    const std::string name = ctx.Name.empty() ? std::string("<no name>") : ctx.Name;
    std::string text;
    if (!ctx.IsConsole) text = "[" + ctx.TypeName + "] ";
    text += msg;
    if (ctx.InScene)
        text += "\n(scene path: \"" + ctx.SceneName + "/" + name + "\")";
    else
        text += "\n(asset name: \"" + name + "\")";
    return text;
}

// --- writing --------------------------------------------------------------------------------

void MConsole::Emit(LogType level, LogOption option, std::string_view text, const ConsoleContext& ctx) {
    // The console decides whether a line asks for a trace; the engine's per-level mode decides
    // whether it gets one.
    const engine::LogOption engineOption = option == LogOption::WithStackTrace ? engine::LogOption::WithStackTrace
                                                                             : engine::LogOption::WithoutStackTrace;
    engine::Log::write(level, engineOption, text, ctx.Present() ? std::string_view(ctx.Name) : std::string_view());
}

// Shared path of Log, Warn and Error; it does nothing without a console. The prefix is added after
// the context, so a line reads prefix, type tag, message, location.
void MConsole::WriteLevel(LogType level, std::string_view msg, const ConsoleContext& ctx) {
    MConsole* console = Current();
    if (!console) return;
    // Filters see the bare message, so a dropped line costs no decoration.
    if (console->ShouldIgnore(level, msg)) return;
    std::string text(msg);
    ConsoleContext context = ctx;
    console->FixupMessageContext(text, context);
    // The trace policy setting governs Info alone; warnings and errors always ask for a trace.
    const LogOption option =
        level == LogType::Info ? console->m_LogStackTracePolicy : LogOption::WithStackTrace;
    Emit(level, option, console->m_MConsolePrefix + " " + text, context);
}

void MConsole::Log(std::string_view msg) { WriteLevel(LogType::Info, msg, {}); }
void MConsole::Log(std::string_view msg, const ConsoleContext& ctx) { WriteLevel(LogType::Info, msg, ctx); }
void MConsole::Log(const ConsoleContext& ctx) { WriteLevel(LogType::Info, {}, ctx); }
void MConsole::Log(const std::type_info& type, std::string_view msg) {
    WriteLevel(LogType::Info, TypeTag(type, msg), {});
}

void MConsole::Warn(std::string_view msg) { WriteLevel(LogType::Warning, msg, {}); }
void MConsole::Warn(std::string_view msg, const ConsoleContext& ctx) { WriteLevel(LogType::Warning, msg, ctx); }
void MConsole::Warn(const ConsoleContext& ctx) { WriteLevel(LogType::Warning, {}, ctx); }
void MConsole::Warn(const std::type_info& type, std::string_view msg) {
    WriteLevel(LogType::Warning, TypeTag(type, msg), {});
}

void MConsole::Error(std::string_view msg) { WriteLevel(LogType::Error, msg, {}); }
void MConsole::Error(std::string_view msg, const ConsoleContext& ctx) { WriteLevel(LogType::Error, msg, ctx); }
void MConsole::Error(const ConsoleContext& ctx) { WriteLevel(LogType::Error, {}, ctx); }
void MConsole::Error(const std::type_info& type, std::string_view msg) {
    WriteLevel(LogType::Error, TypeTag(type, msg), {});
}

// The filter sees the bare message, without the type name that is put before it in the written
// line. A null pointer is ignored.
void MConsole::NFE(const std::exception_ptr& ex, const ConsoleContext& ctx) {
    MConsole* console = Current();
    if (!ex || !console) return;
    const std::string msg = Exceptions::MessageOf(ex);
    if (console->ShouldIgnore(LogType::Exception, msg)) return;
    // A silenced failure was already reported, or never needed to be.
    if (Exceptions::Is<FauxException>(ex)) return;
    engine::Log::write(LogType::Exception, Exceptions::TypeNameOf(ex) + ": " + msg,
                       ctx.Present() ? std::string_view(ctx.Name) : std::string_view());
}

void MConsole::NFE(const std::exception& ex, const ConsoleContext& ctx) {
    MConsole* console = Current();
    if (!console) return;
    const std::string msg = ex.what();
    if (console->ShouldIgnore(LogType::Exception, msg)) return;
    // The dynamic cast also catches types derived from FauxException, even though the argument
    // arrives as a plain std::exception.
    if (dynamic_cast<const FauxException*>(&ex)) return;
    engine::Log::write(LogType::Exception, Exceptions::TypeNameOf(ex) + ": " + msg,
                       ctx.Present() ? std::string_view(ctx.Name) : std::string_view());
}

void MConsole::Reached() { Reached(std::string_view(), ConsoleContext()); }
void MConsole::Reached(const ConsoleContext& ctx) { Reached(std::string_view(), ctx); }
void MConsole::Reached(const std::type_info& type, std::string_view msg) {
    Reached(TypeTag(type, msg), ConsoleContext());
}

void MConsole::Reached(std::string_view msg, const ConsoleContext& ctx) {
    MConsole* console = Current();
    if (!console) return;
    std::string text = console->ReachedMessage() + " ";
    text += msg;
    // Unlike WriteLevel, this filters the text with its header already in place, so a pattern
    // anchored at the start of the message must allow for "[MConsole] Reached! ". A context's type
    // tag is added later and lands before that header.
    if (console->ShouldIgnore(console->m_ReachedFormat.LogType, text)) return;
    ConsoleContext context = ctx;
    console->FixupMessageContext(text, context);
    Emit(console->m_ReachedFormat.LogType, console->m_ReachedFormat.LogOption, text, context);
}

// The caller's trace flag decides here, not the console's policy. Debug lines are also written
// when no console exists, using the default prefix.
void MConsole::VerboseLine(std::string_view msg, const ConsoleContext& ctx, bool trace) {
    const LogOption option = trace ? LogOption::WithStackTrace : LogOption::WithoutStackTrace;
    if (MConsole* console = Current()) {
        if (console->ShouldIgnore(LogType::Info, msg)) return;
        std::string text(msg);
        ConsoleContext context = ctx;
        console->FixupMessageContext(text, context);
        Emit(LogType::Info, option, console->m_MConsolePrefix + " " + text, context);
        return;
    }
    std::string text = std::string(DEFAULT_MCONSOLE_PREFIX) + " ";
    text += msg;
    // A dead context is dropped rather than named; a live one adds just its name, since the
    // include-context setting lives on the missing console.
    if (ctx.Present() && ctx.Alive) {
        text += "\n(name=\"" + ctx.Name + "\")";
        Emit(LogType::Info, option, text, ctx);
    } else {
        Emit(LogType::Info, option, text, {});
    }
}

#ifdef MANTLE_DEBUG
void MConsole::Verbose(std::string_view msg, const ConsoleContext& ctx, bool trace) { VerboseLine(msg, ctx, trace); }
void MConsole::Verbose(std::string_view msg, bool trace) { VerboseLine(msg, {}, trace); }
void MConsole::Verbose(const ConsoleContext& ctx, bool trace) { VerboseLine({}, ctx, trace); }
void MConsole::Verbose(const std::type_info& type, std::string_view msg, bool trace) {
    VerboseLine(TypeTag(type, msg), {}, trace);
}
#else
// These overloads discard the line, but callers still evaluate their arguments, so costly message
// building is not saved.
void MConsole::Verbose(std::string_view, const ConsoleContext&, bool) {}
void MConsole::Verbose(std::string_view, bool) {}
void MConsole::Verbose(const ConsoleContext&, bool) {}
void MConsole::Verbose(const std::type_info&, std::string_view, bool) {}
#endif

void MConsole::FailAssertion(std::string_view msg, const ConsoleContext& ctx) {
    MConsole* console = Current();
    if (!console) return;
    // The filter comes before the throw, so an ignored assertion neither raises nor writes. It is
    // tested against the bare message, without the assertion header.
    if (console->ShouldIgnore(console->m_AssertionFailedFormat.LogType, msg)) return;
    std::string text(msg);
    ConsoleContext context = ctx;
    console->FixupMessageContext(text, context);
    // The header and the text with its context travel separately in the exception; the logging
    // branch below joins them into one line instead.
    if (console->m_AssertionsRaiseExceptions) throw AssertionException(console->AssertMessage(), text);
    Emit(console->m_AssertionFailedFormat.LogType, console->m_AssertionFailedFormat.LogOption,
         console->AssertMessage() + " " + text, context);
}

// Follows the same steps as FailAssertion but disregards m_AssertionsRaiseExceptions, for callers
// that must not be interrupted by AssertionException.
void MConsole::FailAssertionNoThrow(std::string_view msg, const ConsoleContext& ctx) {
    MConsole* console = Current();
    if (!console) return;
    if (console->ShouldIgnore(console->m_AssertionFailedFormat.LogType, msg)) return;
    std::string text(msg);
    ConsoleContext context = ctx;
    console->FixupMessageContext(text, context);
    Emit(console->m_AssertionFailedFormat.LogType, console->m_AssertionFailedFormat.LogOption,
         console->AssertMessage() + " " + text, context);
}

void MConsole::Panic(std::string_view msg, const ConsoleContext& ctx) {
    // NFE writes nothing without a console, so the message leaves in an exception, which a caller
    // can catch. With a console the process ends in abort instead.
    if (!Current()) {
        throw UnanticipatedException("PANIC! " + std::string(msg) +
                                     "\n(MConsole was destroyed = throwing this instead of crashing)");
    }
    NFE(std::make_exception_ptr(UnanticipatedException("PANIC! " + std::string(msg))), ctx);
    // Reached even if a filter swallowed the report, so ignoring the message never prevents the
    // abort.
    std::abort();
}

void MConsole::Panic(std::string_view msg) {
    MConsole* console = Current();
    Panic(msg, console ? console->SelfContext() : ConsoleContext());
}
void MConsole::Panic(const ConsoleContext& ctx) { Panic(std::string_view(), ctx); }
void MConsole::Panic(const std::type_info& type) {
    Panic("[" + TypeNames::Of(type) + "]", ConsoleContext());
}

// --- once-only ------------------------------------------------------------------------------

std::uint32_t MConsole::OnceKey(std::string_view msg, const ConsoleContext& ctx) {
    const auto h = static_cast<std::uint32_t>(std::hash<std::string_view>{}(msg));
    const auto c = ctx.Present() ? static_cast<std::uint32_t>(std::hash<const void*>{}(ctx.Identity)) : 0u;
    // The message hash is mixed with its own rotation, then combined with the object's identity,
    // so the same text from two objects normally counts separately. With h = 1 and no context the
    // key is 1 + 32 = 33.
    return (h + std::rotl(h, 5)) ^ c;
}

// Asking also records: a first call returns false and stores the key, even if the line is later
// filtered out. Severity is not part of the key, so LogOnce followed by WarnOnce with equal text
// and context writes one line.
bool MConsole::AlreadyLogged(std::string_view msg, const ConsoleContext& ctx) {
    MConsole* console = Current();
    const std::int32_t size = console ? console->m_LogOnceMemorySize : DEFAULT_LOGONCE_MEMORY_SIZE;
    // A size of zero or less turns the memory off, and every call is then written.
    if (size <= 0) return false;
    // Emptied wholesale rather than aged: a bounded memory, cheap to keep.
    if (s_LoggedOnceHashes.size() >= static_cast<std::size_t>(size)) s_LoggedOnceHashes.clear();
    return !s_LoggedOnceHashes.insert(OnceKey(msg, ctx)).second;
}

void MConsole::LogOnce(std::string_view msg, const ConsoleContext& ctx) {
    if (!AlreadyLogged(msg, ctx)) Log(msg, ctx);
}
void MConsole::WarnOnce(std::string_view msg, const ConsoleContext& ctx) {
    if (!AlreadyLogged(msg, ctx)) Warn(msg, ctx);
}
void MConsole::ErrorOnce(std::string_view msg, const ConsoleContext& ctx) {
    if (!AlreadyLogged(msg, ctx)) Error(msg, ctx);
}
void MConsole::ReachedOnce(const ConsoleContext& ctx) {
    // The fixed text makes the context's identity the distinguishing part of the key, giving one
    // marker per object.
    if (!AlreadyLogged("ReachedOnce", ctx)) Reached(ctx);
}

// --- settings -------------------------------------------------------------------------------

std::string MConsole::Prefix() {
    MConsole* console = Current();
    return console ? console->m_MConsolePrefix : std::string(DEFAULT_MCONSOLE_PREFIX);
}
void MConsole::SetPrefix(std::string prefix) {
    if (MConsole* console = Current()) console->m_MConsolePrefix = std::move(prefix);
}
bool MConsole::RaiseExceptions() {
    MConsole* console = Current();
    // Without a console this reports the same value as DEFAULT_ASSERT_EXCEPTIONS.
    return console ? console->m_AssertionsRaiseExceptions : true;
}
void MConsole::SetRaiseExceptions(bool raise) {
    if (MConsole* console = Current()) console->m_AssertionsRaiseExceptions = raise;
}

}  // namespace Larkspan::Mantle
