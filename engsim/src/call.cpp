/*
 * Carries one API call from its entry to its trace line. The constructor copies the switches that
 * must hold for the whole call, the entry point's work then asks for an injected fault and reports
 * failures, and the templated Finish hands the result to Write. Failures end in Record, which
 * keeps a copy in the Call besides the caller's record, so the trace can show an error even when
 * the caller passed no record. The switches' mutex is taken afresh for each step and not held
 * while the work runs.
 */
#include "engsim/src/call.h"

#include <cstdio>
#include <cstring>

#include "engsim/include/engsim_errors.h"
#include "engsim/src/platform.h"
#include "engsim/src/switches.h"
#include "engsim/src/text.h"

namespace engsim {

void AppendArgument(std::string& line, const char* text)
{
    if (text)
        AppendQuoted(line, text);
    else
        line += "NULL";
}

void AppendArgument(std::string& line, uint32_t value)
{
    line += std::to_string(value);
}

void AppendArgument(std::string& line, ENGSIM_ENUM_CALLBACK callback)
{
    line += callback ? "callback" : "NULL";
}

void AppendArgument(std::string& line, const ApiErrorRecord* err)
{
    line += err ? "err" : "NULL";
}

void AppendArgument(std::string& line, const LinkRecord* link)
{
    if (link)
        line += LinkText(*link);
    else
        line += "NULL";
}

// Shows the role instead of the address, so equal calls give equal trace lines from run to run.
void AppendArgument(std::string& line, Named pointer)
{
    line += pointer.pointer ? pointer.name : "NULL";
}

std::string LinkText(const LinkRecord& link)
{
    std::string text = "{LinkType=" + std::to_string(link.LinkType) +
                       ", UpdateCycle=" + std::to_string(link.UpdateCycle) + ", TagName=";
    AppendQuoted(text, std::string_view(link.TagName, strnlen(link.TagName, sizeof link.TagName)));
    text += '}';
    return text;
}

Call::Call(const char* entry, ApiErrorRecord* err, const char* picture, const char* object, const char* property)
    : entry_(entry), err_(err), picture_(picture), object_(object), property_(property)
{
    Switches& switches = Switches::Get();
    std::lock_guard lock(switches.mutex);
    switches.Refresh();
    tracing_ = switches.trace.on();
    busyWaitMs_ = switches.busyWaitMs;
}

bool Call::Injected(long* deliver)
{
    Switches& switches = Switches::Get();
    std::lock_guard lock(switches.mutex);
    // A deliver pointer marks the call as an enumeration for the rules.
    FaultRules::Verdict verdict = switches.faults.Check(entry_, picture_, object_, property_, deliver != nullptr);
    // The trace line is written only in Finish, so a process ended here leaves none for this call.
    if (verdict.kill) platform::KillProcess();
    // A signal does not by itself fail the call: verdict.fail still decides the result.
    if (verdict.signal != 0) platform::SendInterrupt(verdict.signal);
    if (deliver) *deliver = verdict.deliver;
    garbage_ = verdict.garbage;
    return verdict.fail;
}

int32_t Call::FailInjected()
{
    std::string text = "injected failure in ";
    text += entry_;
    AppendContext(text);
    return Record(ENGSIM_E_INJECTED, 0, std::move(text));
}

int32_t Call::Fail(uint32_t cls, uint32_t detail, std::string_view cause)
{
    std::string text = entry_;
    AppendContext(text);
    text += ": ";
    text += cause;
    return Record(cls, detail, std::move(text));
}

int32_t Call::RefuseNull(const char* argument)
{
    return Fail(ENGSIM_E_ARGUMENT, 0, std::string("the argument ") + argument + " is NULL");
}

int32_t Call::Record(uint32_t cls, uint32_t detail, std::string text)
{
    e1_ = cls;
    e2_ = detail;
    text_ = std::move(text);
    // Leaves room for the NUL: a text of exactly ENGSIM_ERROR_TEXT_SIZE bytes loses its last one,
    // so the copy of size + 1 bytes below just fits.
    if (text_.size() >= ENGSIM_ERROR_TEXT_SIZE) text_.resize(ENGSIM_ERROR_TEXT_SIZE - 1);
    if (err_) {
        err_->E1 = e1_;
        err_->E2 = e2_;
        std::memcpy(err_->text, text_.c_str(), text_.size() + 1);
    }
    // 0 is the failure result of the entry points, so callers can return a Fail call directly.
    return 0;
}

void Call::AppendContext(std::string& text) const
{
    // The separator changes only after a name was written: with a picture and a property but no
    // object, the text gets ": picture ..." and then ", property ...".
    const char* separator = ": ";
    const char* labels[3] = {"picture ", "object ", "property "};
    const char* names[3] = {picture_, object_, property_};
    for (int i = 0; i < 3; ++i) {
        if (!names[i]) continue;
        text += separator;
        text += labels[i];
        AppendQuoted(text, names[i]);
        separator = ", ";
    }
}

void Call::Write(int32_t result, std::string& line)
{
    line += ") = ";
    line += std::to_string(result);
    if (result) {
        line += suffix_;
    } else {
        // The format yields 32 characters and a NUL, as both codes are padded to 8 digits and
        // cannot be longer.
        char codes[40];
        std::snprintf(codes, sizeof codes, " [E1=0x%08x, E2=0x%08x, ", e1_, e2_);
        line += codes;
        AppendQuoted(line, text_);
        line += ']';
    }
    line += '\n';
    Switches& switches = Switches::Get();
    // The finished line goes out in one piece under the lock, so lines of several threads do not
    // mix.
    std::lock_guard lock(switches.mutex);
    switches.trace.Write(line);
}

}  // namespace engsim
