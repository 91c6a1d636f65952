#pragma once
// The native services plug-in, as the game sees it: objects created by class name, service objects
// fetched by no-argument getters, methods called by name with text arguments, and callbacks that
// arrive as messages to a named scene object with one text argument. On a phone this is the
// platform's bridge to the plug-in; on the desktop the app installs the simulated plug-in behind the
// same interface. Calls are made on the main thread; messages may arrive on any thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class NativeObject {
public:
    virtual ~NativeObject() = default;
    // Calls `method` with text arguments. The result is the method's text (or its value written
    // as text: "true"/"false" for a bool), or none for a void method or a null answer.
    virtual std::optional<std::string> Call(std::string_view method, const std::vector<std::string>& args) = 0;
    // A no-argument getter returning another native object; null when the getter fails.
    virtual std::shared_ptr<NativeObject> GetObject(std::string_view getter) = 0;
    // For logs ("com.quendal.nimbet.Nimbet", "ad"...).
    virtual std::string Name() const = 0;
};

// A message from the plug-in: the target object's name, the method name and one text argument.
using NativeMessageSink =
    std::function<void(const std::string& target, const std::string& method, const std::string& argument)>;

class NativePlugin {
public:
    virtual ~NativePlugin() = default;
    // The plug-in's main object; null when the class does not exist.
    virtual std::shared_ptr<NativeObject> CreateObject(std::string_view className) = 0;
    // Where messages go; the plug-in may call the sink from any of its threads.
    virtual void SetMessageSink(NativeMessageSink sink) = 0;

    // The plug-in installed for this process. Without one, a null plug-in: it has no classes (every
    // CreateObject answers null, so each service falls back to its documented default when absent),
    // never sends a message, and logs one warning the first time an object is asked of it.
    static NativePlugin& Current();
    static void Install(std::unique_ptr<NativePlugin> plugin);
    static void ResetForTests();
};

} // namespace eng
