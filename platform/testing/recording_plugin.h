#pragma once
// The native plug-in double the tests install: it records every call (from any thread), answers from
// a table kept by "Object.method", and sends messages only when the test says so.
//
// Objects: CreateObject of any class gives a main object named after the class; each getter on any
// object gives a service object named after the getter without its "get" ("getAd" -> "Ad"). A call
// with no table entry answers none. A computed answer runs outside the plug-in's lock, so it may
// Send or throw (the exception reaches the caller, as a failing platform call would); its call is
// recorded first either way.
// Thread-safety: every member may be called from any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native/native_plugin.h"

namespace eng::testing {

struct RecordedCall {
    std::string object; // "Ad", or the class name for the main object
    std::string method;
    std::vector<std::string> args;
    // Time::realtimeSinceStartup() for a call from the thread that created the plug-in, 0 from others.
    double realTime = 0;
    // "Ad.show(rewarded,place)"
    std::string Text() const;
};

class RecordingPlugin final : public NativePlugin {
public:
    using Answer = std::function<std::optional<std::string>(const std::vector<std::string>& args)>;

    RecordingPlugin();
    // Installs a new one as NativePlugin::Current(); it lives until the plug-in is replaced or the
    // world's statics are reset (the end of a WorldTest).
    static RecordingPlugin& Install();

    std::shared_ptr<NativeObject> CreateObject(std::string_view className) override;
    void SetMessageSink(NativeMessageSink sink) override;

    // What `call` ("Object.method") answers; none: a null answer.
    void SetAnswer(const std::string& call, std::optional<std::string> answer);
    void SetAnswer(const std::string& call, Answer answer);
    // The getter answers null, as for a service that does not exist.
    void RemoveGetter(const std::string& getter);
    // CreateObject answers null, as when the plug-in is not there.
    void SetMainObjectMissing(bool missing);

    // Delivers a message through the sink from the calling thread; false when no sink was set.
    bool Send(const std::string& method, const std::string& argument, const std::string& target = "Nimbet");

    // The calls so far, in order; only those of `method` when given.
    std::vector<RecordedCall> Calls(std::string_view method = {}) const;
    // Calls() as texts.
    std::vector<std::string> CallTexts() const;
    void ClearCalls();

    class Shared;

private:
    std::shared_ptr<Shared> shared_;
};

} // namespace eng::testing
