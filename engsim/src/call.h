// One call of an entry point: its fault rule, its error record and its trace line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engsim/include/engsim_abi.h"
#include "engsim/src/store.h"

namespace engsim {

// A pointer argument shown in the trace by its role ("user", "count", "link").
struct Named {
    const void* pointer;
    const char* name;
};

void AppendArgument(std::string& line, const char* text);
void AppendArgument(std::string& line, uint32_t value);
void AppendArgument(std::string& line, ENGSIM_ENUM_CALLBACK callback);
void AppendArgument(std::string& line, const ApiErrorRecord* err);
void AppendArgument(std::string& line, const LinkRecord* link);  // a record given to be written
void AppendArgument(std::string& line, Named pointer);

// The link record as the trace shows it; the tag name stops at its NUL or at 256 bytes.
std::string LinkText(const LinkRecord& link);

class Call {
public:
    // The names are those the call is about, for fault rules and error texts.
    Call(const char* entry, ApiErrorRecord* err, const char* picture = nullptr, const char* object = nullptr,
         const char* property = nullptr);
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    bool tracing() const { return tracing_; }
    int busyWaitMs() const { return busyWaitMs_; }

    // True when an ENGSIM_FAIL rule makes this call fail. For an enumeration,
    // *deliver is the number of names to deliver first (-1: the rule gave none).
    bool Injected(long* deliver = nullptr);
    // The injected failure is to fill the call's output with garbage.
    bool garbage() const { return garbage_; }
    int32_t FailInjected();
    int32_t Fail(uint32_t cls, uint32_t detail, std::string_view cause);
    int32_t Fail(const Failure& failure) { return Fail(failure.cls, failure.detail, failure.cause); }
    int32_t RefuseNull(const char* argument);

    // Shown after the result of a successful call, e.g. the link read.
    void SetSuffix(std::string suffix) { suffix_ = std::move(suffix); }

    // Writes the trace line and returns the result.
    template <typename... Arguments>
    int32_t Finish(int32_t result, const Arguments&... arguments)
    {
        if (tracing_) {
            std::string line(entry_);
            line += '(';
            const char* separator = "";
            ((line += separator, AppendArgument(line, arguments), separator = ", "), ...);
            Write(result, line);
        }
        return result;
    }

private:
    void Write(int32_t result, std::string& line);
    void AppendContext(std::string& text) const;
    int32_t Record(uint32_t cls, uint32_t detail, std::string text);

    const char* entry_;
    ApiErrorRecord* err_;
    const char* picture_;
    const char* object_;
    const char* property_;
    bool tracing_ = false;
    bool garbage_ = false;
    int busyWaitMs_ = kBusyTimeoutMs;
    uint32_t e1_ = 0;
    uint32_t e2_ = 0;
    std::string text_;
    std::string suffix_;
};

}  // namespace engsim
