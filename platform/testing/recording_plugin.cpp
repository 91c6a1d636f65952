#include "platform/testing/recording_plugin.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>

#include "platform/core/time.h"

namespace eng::testing {

class RecordingPlugin::Shared {
public:
    std::optional<std::string> Call(const std::string& object, std::string_view method,
                                    const std::vector<std::string>& args) {
        RecordedCall call{object, std::string(method), args, 0};
        if (std::this_thread::get_id() == creator_) {
            call.realTime = Time::RealtimeSinceStartup();
        }
        Answer answer;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(std::move(call));
            auto it = answers_.find(object + "." + std::string(method));
            if (it == answers_.end()) {
                return std::nullopt;
            }
            answer = it->second;
        }
        return answer(args);
    }

    bool HasGetter(std::string_view getter) const {
        std::lock_guard lock(mutex_);
        return std::find(removed_.begin(), removed_.end(), getter) == removed_.end();
    }

    std::thread::id creator_ = std::this_thread::get_id();
    mutable std::mutex mutex_;
    std::vector<RecordedCall> calls_;
    std::map<std::string, Answer> answers_;
    std::vector<std::string> removed_;
    bool mainMissing_ = false;
    NativeMessageSink sink_;
};

namespace {

class RecordingObject final : public NativeObject {
public:
    RecordingObject(std::shared_ptr<RecordingPlugin::Shared> shared, std::string name)
        : shared_(std::move(shared)), name_(std::move(name)) {}

    std::optional<std::string> Call(std::string_view method, const std::vector<std::string>& args) override {
        return shared_->Call(name_, method, args);
    }
    std::shared_ptr<NativeObject> GetObject(std::string_view getter) override {
        if (!shared_->HasGetter(getter)) {
            return nullptr;
        }
        const std::string_view name = getter.starts_with("get") ? getter.substr(3) : getter;
        return std::make_shared<RecordingObject>(shared_, std::string(name));
    }
    std::string Name() const override { return name_; }

private:
    std::shared_ptr<RecordingPlugin::Shared> shared_;
    std::string name_;
};

} // namespace

std::string RecordedCall::Text() const {
    std::string text = object + "." + method + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
        text += (i ? "," : "") + args[i];
    }
    return text + ")";
}

RecordingPlugin::RecordingPlugin() : shared_(std::make_shared<Shared>()) {}

RecordingPlugin& RecordingPlugin::Install() {
    auto plugin = std::make_unique<RecordingPlugin>();
    RecordingPlugin& installed = *plugin;
    NativePlugin::Install(std::move(plugin));
    return installed;
}

std::shared_ptr<NativeObject> RecordingPlugin::CreateObject(std::string_view className) {
    {
        std::lock_guard lock(shared_->mutex_);
        if (shared_->mainMissing_) {
            return nullptr;
        }
    }
    return std::make_shared<RecordingObject>(shared_, std::string(className));
}

void RecordingPlugin::SetMessageSink(NativeMessageSink sink) {
    std::lock_guard lock(shared_->mutex_);
    shared_->sink_ = std::move(sink);
}

void RecordingPlugin::SetAnswer(const std::string& call, std::optional<std::string> answer) {
    SetAnswer(call, Answer([answer](const std::vector<std::string>&) { return answer; }));
}

void RecordingPlugin::SetAnswer(const std::string& call, Answer answer) {
    std::lock_guard lock(shared_->mutex_);
    shared_->answers_[call] = std::move(answer);
}

void RecordingPlugin::RemoveGetter(const std::string& getter) {
    std::lock_guard lock(shared_->mutex_);
    shared_->removed_.push_back(getter);
}

void RecordingPlugin::SetMainObjectMissing(bool missing) {
    std::lock_guard lock(shared_->mutex_);
    shared_->mainMissing_ = missing;
}

bool RecordingPlugin::Send(const std::string& method, const std::string& argument, const std::string& target) {
    NativeMessageSink sink;
    {
        std::lock_guard lock(shared_->mutex_);
        sink = shared_->sink_;
    }
    if (!sink) {
        return false;
    }
    sink(target, method, argument);
    return true;
}

std::vector<RecordedCall> RecordingPlugin::Calls(std::string_view method) const {
    std::lock_guard lock(shared_->mutex_);
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : shared_->calls_) {
        if (method.empty() || c.method == method) {
            out.push_back(c);
        }
    }
    return out;
}

std::vector<std::string> RecordingPlugin::CallTexts() const {
    std::vector<std::string> texts;
    for (const RecordedCall& c : Calls()) {
        texts.push_back(c.Text());
    }
    return texts;
}

void RecordingPlugin::ClearCalls() {
    std::lock_guard lock(shared_->mutex_);
    shared_->calls_.clear();
}

} // namespace eng::testing
