#include "platform/native/simulated_plugin.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <locale>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <unistd.h>
#include <utility>

#include "platform/base/log.h"
#include "platform/core/world.h"
#include "platform/data/json_reader.h"
#include "platform/data/json_writer.h"
#include "platform/device/sharing.h"
#include "platform/native/simulated_ad_overlay.h"
#include "platform/resources/resources.h"
#include "platform/storage/directories.h"
#include "platform/storage/files.h"

namespace eng {

namespace {

constexpr const char* kLogPrefix = "[Nimbet simulation] ";
// Lines kept for "shareLog".
constexpr std::size_t kLogLinesKept = 200;

std::atomic<bool> gInteractiveAds{false};

std::filesystem::path& BehaviourFilePath() {
    static std::filesystem::path path;
    return path;
}

std::string Arg(const std::vector<std::string>& args, std::size_t i) {
    return i < args.size() ? args[i] : std::string();
}

std::string BoolText(bool b) {
    return b ? "true" : "false";
}

// Appends one whole line with a single write to a file opened for appending, so that lines from
// several threads (and processes) never interleave.
Result AppendLine(const std::filesystem::path& path, std::string line) {
    static std::mutex mutex;
    line += '\n';
    std::lock_guard lock(mutex);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Result::Fail("cannot open " + path.string());
    }
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = ::write(fd, line.data() + written, line.size() - written);
        if (n <= 0) {
            ::close(fd);
            return Result::Fail("cannot write " + path.string());
        }
        written += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return Result::Ok();
}

// Appends one line to `fileName` in the data directory; `what` names the records in the warning.
void AppendToDataFile(const char* fileName, std::string line, const char* what) {
    auto dir = StorageDirectories::PersistentDataPath();
    if (!dir) {
        Log::Warning(std::string(kLogPrefix) + "no data directory for " + what + ": " + dir.Message());
        return;
    }
    if (Result r = AppendLine(*dir / fileName, std::move(line)); !r) {
        Log::Warning(std::string(kLogPrefix) + r.Message());
    }
}

// A text argument as JSON when it parses, else as the raw text.
void WriteJsonOrText(JsonWriter& w, const std::string& text) {
    auto parsed = json::Parse(text);
    if (parsed) {
        w.Value(*parsed);
    } else {
        w.Value(text);
    }
}

// One time read from the behaviour, clamped into 0..kMaxDelaySeconds; `what` names it in the warning.
void ClampSeconds(double& seconds, const char* what) {
    const double max = SimulatedPlugin::kMaxDelaySeconds;
    if (std::isfinite(seconds) && seconds >= 0 && seconds <= max) {
        return;
    }
    const double clamped = std::isnan(seconds) || seconds < 0 ? 0.0 : max;
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << kLogPrefix << what << " " << seconds << " s lies outside 0.." << max << " s; using " << clamped << " s";
    Log::Warning(text.str());
    seconds = clamped;
}

void ClampTimes(SimulationBehaviour& b) {
    ClampSeconds(b.ads.interstitial.showSeconds, "ads.interstitial.showSeconds");
    ClampSeconds(b.ads.rewarded.showSeconds, "ads.rewarded.showSeconds");
    ClampSeconds(b.ads.banner.showSeconds, "ads.banner.showSeconds");
    ClampSeconds(b.remoteConfig.delaySeconds, "remoteConfig.delaySeconds");
    ClampSeconds(b.rate.delaySeconds, "rate.delaySeconds");
}

} // namespace

// Everything the objects and the worker share. Objects keep it alive, so a service object that
// outlives the plug-in only finds the worker stopped.
class SimulatedPlugin::State {
public:
    explicit State(SimulatedPluginSettings settings) : settings_(settings), start_(std::chrono::steady_clock::now()) {
        logToken_ = Log::AddSink([this](const LogMessage& m) {
            std::lock_guard lock(logMutex_);
            logLines_.emplace_back(std::string(LogLevelName(m.level)) + ": " + std::string(m.text));
            if (logLines_.size() > kLogLinesKept) {
                logLines_.pop_front();
            }
        });
        worker_ = std::thread([this] { Work(); });
    }

    ~State() { Stop(); }

    void Stop() {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            stopping_ = true;
        }
        wake_.notify_all();
        if (worker_.joinable()) {
            worker_.join();
        }
        logToken_.Reset();
        std::lock_guard lock(mutex_);
        tasks_.clear();
        idle_.notify_all();
    }

    const SimulatedPluginSettings& Settings() const { return settings_; }

    // --- Behaviour ---
    SimulationBehaviour Behaviour() const {
        std::lock_guard lock(mutex_);
        return behaviour_;
    }
    void SetBehaviour(SimulationBehaviour b) {
        ClampTimes(b);
        std::lock_guard lock(mutex_);
        failuresLeft_ = b.remoteConfig.failures;
        behaviour_ = std::move(b);
    }

    // --- The worker ---
    // Runs `task` on the worker after `delay` seconds of the plug-in's clock.
    void Schedule(double delay, std::function<void()> task) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) {
                return;
            }
            const double wait = std::isnan(delay) ? 0.0 : std::clamp(delay, 0.0, kMaxDelaySeconds);
            tasks_.emplace(std::make_pair(NowLocked() + wait, nextSeq_++), std::move(task));
        }
        wake_.notify_all();
    }

    // Sends a message to "Nimbet" from the worker.
    void Send(const std::string& method, const std::string& argument) {
        NativeMessageSink sink;
        {
            std::lock_guard lock(mutex_);
            sink = sink_;
        }
        if (sink) {
            sink("Nimbet", method, argument);
        }
    }
    void SendLater(double delay, std::string method, std::string argument) {
        Schedule(delay, [this, method = std::move(method), argument = std::move(argument)] { Send(method, argument); });
    }

    void SetSink(NativeMessageSink sink) {
        std::lock_guard lock(mutex_);
        sink_ = std::move(sink);
    }

    void AdvanceClock(double seconds) {
        {
            std::lock_guard lock(mutex_);
            manualNow_ += std::max(0.0, seconds);
        }
        wake_.notify_all();
    }

    void WaitUntilIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] {
            return stopping_ || (!running_ && (tasks_.empty() || tasks_.begin()->first.first > NowLocked()));
        });
    }

    std::size_t Pending() const {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }

    // --- Service state, under the state's lock ---
    template <class F>
    auto Locked(F&& f) {
        std::lock_guard lock(mutex_);
        return f();
    }
    bool adOpen_ = false;
    int failuresLeft_ = 0;
    bool fetched_ = false;
    SimulationBehaviour behaviour_;

    std::vector<std::string> RecentLog() {
        std::lock_guard lock(logMutex_);
        return {logLines_.begin(), logLines_.end()};
    }

private:
    double NowLocked() const {
        if (settings_.manualClock) {
            return manualNow_;
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }

    void Work() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            if (tasks_.empty()) {
                idle_.notify_all();
                wake_.wait(lock);
                continue;
            }
            auto first = tasks_.begin();
            const double due = first->first.first;
            if (due > NowLocked()) {
                idle_.notify_all();
                if (settings_.manualClock) {
                    wake_.wait(lock);
                } else {
                    wake_.wait_for(lock, SimulatedPlugin::WaitSlice(due - NowLocked()));
                }
                continue;
            }
            std::function<void()> task = std::move(first->second);
            tasks_.erase(first);
            running_ = true;
            lock.unlock();
            try {
                task();
            } catch (const std::exception& e) {
                Log::Error(std::string(kLogPrefix) + "an answer failed: " + e.what());
            } catch (...) {
                Log::Error(std::string(kLogPrefix) + "an answer failed");
            }
            lock.lock();
            running_ = false;
            idle_.notify_all();
        }
    }

    SimulatedPluginSettings settings_;
    std::chrono::steady_clock::time_point start_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::map<std::pair<double, std::uint64_t>, std::function<void()>> tasks_;
    std::uint64_t nextSeq_ = 0;
    double manualNow_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    NativeMessageSink sink_;
    std::thread worker_;

    std::mutex logMutex_;
    std::deque<std::string> logLines_;
    LogSinkToken logToken_;
};

namespace {

using State = SimulatedPlugin::State;

class ServiceObject : public NativeObject {
public:
    ServiceObject(std::shared_ptr<State> state, std::string name) : state_(std::move(state)), name_(std::move(name)) {}
    std::shared_ptr<NativeObject> GetObject(std::string_view) override { return nullptr; }
    std::string Name() const override { return name_; }

protected:
    std::optional<std::string> Unknown(std::string_view method) {
        Log::Warning(std::string(kLogPrefix) + name_ + " has no method " + std::string(method));
        return std::nullopt;
    }
    std::shared_ptr<State> state_;
    std::string name_;
};

class AdObject final : public ServiceObject {
public:
    using ServiceObject::ServiceObject;
    std::optional<std::string> Call(std::string_view method, const std::vector<std::string>& args) override {
        const SimulationBehaviour b = state_->Behaviour();
        if (method == "isOnline") {
            return BoolText(b.ads.online);
        }
        if (method == "isReady") {
            const SimulatedAdKind* kind = Kind(b.ads, Arg(args, 0));
            return BoolText(b.ads.online && kind != nullptr && kind->fill);
        }
        if (method == "show") {
            Show(b.ads, Arg(args, 0), Arg(args, 1));
            return std::nullopt;
        }
        if (method == "hide") {
            Log::Info(std::string(kLogPrefix) + "hide " + Arg(args, 0));
            return std::nullopt;
        }
        if (method == "showAdMobDebugger" || method == "showMaxDebugger") {
            Log::Info(std::string(kLogPrefix) + std::string(method));
            return std::nullopt;
        }
        return Unknown(method);
    }

private:
    static const SimulatedAdKind* Kind(const SimulatedAds& ads, const std::string& type) {
        if (type == "interstitial") {
            return &ads.interstitial;
        }
        if (type == "rewarded") {
            return &ads.rewarded;
        }
        if (type == "banner") {
            return &ads.banner;
        }
        return nullptr;
    }

    static std::string Closed(bool displayed, bool rewardEarned) {
        return "{\"displayed\":\"" + BoolText(displayed) + "\",\"reward_earned\":\"" + BoolText(rewardEarned) + "\"}";
    }

    void Show(const SimulatedAds& ads, const std::string& type, const std::string& placement) {
        const SimulatedAdKind* kind = Kind(ads, type);
        if (kind == nullptr) {
            Log::Warning(std::string(kLogPrefix) + "show: unknown ad type '" + type + "'");
            return;
        }
        if (type == "banner") {
            Log::Info(std::string(kLogPrefix) + "banner " + (ads.online && kind->fill ? "shown" : "not filled") +
                      " at " + placement);
            return;
        }
        const bool filled = ads.online && kind->fill;
        const bool alreadyOpen = state_->Locked([&] {
            const bool open = state_->adOpen_;
            if (!open && filled) {
                state_->adOpen_ = true;
            }
            return open;
        });
        if (alreadyOpen || !filled) {
            Log::Info(std::string(kLogPrefix) + type + " " + placement +
                      (alreadyOpen ? ": another ad is open" : ": no fill"));
            state_->SendLater(0, "OnAdClosed", Closed(false, false));
            return;
        }
        Log::Info(std::string(kLogPrefix) + "showing " + type + " " + placement + " for " +
                  std::to_string(kind->showSeconds) + " s");
        const bool reward = type == "rewarded" && kind->reward;
        std::shared_ptr<State> state = state_;
        auto close = [state, reward] {
            state->Locked([&] { state->adOpen_ = false; });
            state->Send("OnAdClosed", Closed(true, reward));
        };
        if (SimulatedPlugin::InteractiveAds() && World::HasCurrent()) {
            // The viewer closes it; the answer still leaves from the plug-in's thread.
            SimulatedAdOverlay::Options options;
            options.type = type;
            options.placement = placement;
            options.seconds = kind->showSeconds;
            options.onClose = [state, close] { state->Schedule(0, close); };
            SimulatedAdOverlay::Open(std::move(options));
            return;
        }
        state_->Schedule(kind->showSeconds, close);
    }
};

class AnalyticsObject final : public ServiceObject {
public:
    using ServiceObject::ServiceObject;
    std::optional<std::string> Call(std::string_view method, const std::vector<std::string>& args) override {
        JsonWriter w;
        w.BeginObject();
        w.Key("call");
        w.Value(method);
        if (method == "logEvent") {
            w.Key("providers");
            w.BeginArray();
            const std::string providers = Arg(args, 0);
            std::size_t begin = 0;
            while (!providers.empty() && begin <= providers.size()) {
                const std::size_t comma = std::min(providers.find(',', begin), providers.size());
                w.Value(std::string_view(providers).substr(begin, comma - begin));
                begin = comma + 1;
            }
            w.EndArray();
            w.Key("event");
            w.Value(Arg(args, 1));
            WriteParams(w, Arg(args, 2));
        } else if (method == "setUserProperty") {
            w.Key("key");
            w.Value(Arg(args, 0));
            w.Key("value");
            w.Value(Arg(args, 1));
        } else if (method == "updateDefaultParams") {
            WriteParams(w, Arg(args, 0));
        } else {
            return Unknown(method);
        }
        w.EndObject();
        AppendToDataFile(SimulatedPlugin::kAnalyticsFileName, w.TakeText(), "analytics");
        return std::nullopt;
    }

private:
    static void WriteParams(JsonWriter& w, const std::string& params) {
        w.Key("params");
        WriteJsonOrText(w, params);
    }
};

// The local-notification service: every call is one JSON line in "notifications.jsonl"; nothing is
// delivered. The opening payload is the behaviour's.
class NotificationsObject final : public ServiceObject {
public:
    using ServiceObject::ServiceObject;
    std::optional<std::string> Call(std::string_view method, const std::vector<std::string>& args) override {
        if (method == "getOpeningPayload") {
            std::string payload = state_->Behaviour().notifications.openingPayload;
            return payload.empty() ? std::nullopt : std::optional<std::string>(std::move(payload));
        }
        const char* member = method == "schedule" ? "notification" : method == "registerChannel" ? "channel" : nullptr;
        if (member == nullptr && method != "cancelAll") {
            return Unknown(method);
        }
        JsonWriter w;
        w.BeginObject();
        w.Key("call");
        w.Value(method);
        if (member != nullptr) {
            w.Key(member);
            WriteJsonOrText(w, Arg(args, 0));
        }
        w.EndObject();
        AppendToDataFile(SimulatedPlugin::kNotificationsFileName, w.TakeText(), "notifications");
        return std::nullopt;
    }
};

class RemoteConfigObject final : public ServiceObject {
public:
    using ServiceObject::ServiceObject;
    std::optional<std::string> Call(std::string_view method, const std::vector<std::string>& args) override {
        if (method == "fetchRemoteConfig") {
            const double delay = state_->Behaviour().remoteConfig.delaySeconds;
            State* state = state_.get();
            state_->Schedule(delay, [state] { Answer(*state); });
            return std::nullopt;
        }
        if (method == "getRemoteConfigValue") {
            const std::string key = Arg(args, 0);
            return state_->Locked([&]() -> std::string {
                if (state_->fetched_) {
                    auto it = state_->behaviour_.remoteConfig.values.find(key);
                    if (it != state_->behaviour_.remoteConfig.values.end()) {
                        return Served(it->second);
                    }
                }
                return Arg(args, 1);
            });
        }
        return Unknown(method);
    }

private:
    static std::string Served(const json::Value& v) { return v.IsString() ? v.AsString() : json::Write(v); }

    static void Answer(State& state) {
        std::optional<std::string> values = state.Locked([&]() -> std::optional<std::string> {
            const SimulatedRemoteConfig& rc = state.behaviour_.remoteConfig;
            if (rc.failForever || state.failuresLeft_ > 0) {
                state.failuresLeft_ = std::max(0, state.failuresLeft_ - 1);
                return std::nullopt;
            }
            state.fetched_ = true;
            json::Value object = json::Value::Object();
            for (const auto& [key, value] : rc.values) {
                object.Set(key, Served(value));
            }
            return json::Write(object);
        });
        if (values) {
            state.Send("OnRemoteConfigFetched", *values);
        } else {
            state.Send("OnRemoteConfigFetchFailed", "");
        }
    }
};

class RateObject final : public ServiceObject {
public:
    using ServiceObject::ServiceObject;
    std::optional<std::string> Call(std::string_view method, const std::vector<std::string>&) override {
        if (method != "show") {
            return Unknown(method);
        }
        const SimulatedRate rate = state_->Behaviour().rate;
        Log::Info(std::string(kLogPrefix) + "rating prompt answers " + BoolText(rate.result));
        state_->SendLater(rate.delaySeconds, "OnRateAppResult", BoolText(rate.result));
        return std::nullopt;
    }
};

class SharingObject final : public ServiceObject {
public:
    using ServiceObject::ServiceObject;
    std::optional<std::string> Call(std::string_view method, const std::vector<std::string>& args) override {
        if (method != "shareText" && method != "shareFile" && method != "shareLog") {
            return Unknown(method);
        }
        DesktopSharing sharing;
        ResultOf<std::filesystem::path> copy = std::filesystem::path();
        if (method == "shareText") {
            copy = sharing.ShareText(Arg(args, 0));
        } else if (method == "shareFile") {
            copy = sharing.ShareFile(Arg(args, 0), Arg(args, 1));
        } else {
            std::string text;
            for (const std::string& line : state_->RecentLog()) {
                text += line;
                text += '\n';
            }
            copy = DesktopSharing::SaveText("log.txt", text);
        }
        if (!copy) {
            Log::Warning(std::string(kLogPrefix) + std::string(method) + " failed: " + copy.Message());
        } else {
            Log::Info(std::string(kLogPrefix) + std::string(method) + " copied to " + copy->string());
        }
        return std::nullopt;
    }
};

// Play services and privacy: present, answering nothing.
class QuietObject final : public ServiceObject {
public:
    using ServiceObject::ServiceObject;
    std::optional<std::string> Call(std::string_view method, const std::vector<std::string>&) override {
        Log::Info(std::string(kLogPrefix) + name_ + "." + std::string(method) + " (no simulation)");
        return std::nullopt;
    }
};

class MainObject final : public NativeObject {
public:
    explicit MainObject(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::optional<std::string> Call(std::string_view method, const std::vector<std::string>&) override {
        Log::Warning(std::string(kLogPrefix) + "the main object has no method " + std::string(method));
        return std::nullopt;
    }
    std::shared_ptr<NativeObject> GetObject(std::string_view getter) override {
        const SimulationBehaviour b = state_->Behaviour();
        if (std::find(b.absentServices.begin(), b.absentServices.end(), getter) != b.absentServices.end()) {
            return nullptr;
        }
        if (getter == "getAd") {
            return std::make_shared<AdObject>(state_, "ad");
        }
        if (getter == "getAnalytics") {
            return std::make_shared<AnalyticsObject>(state_, "analytics");
        }
        if (getter == "getRemoteConfig") {
            return std::make_shared<RemoteConfigObject>(state_, "remoteConfig");
        }
        if (getter == "getRateApp") {
            return std::make_shared<RateObject>(state_, "rateApp");
        }
        if (getter == "getSharing") {
            return std::make_shared<SharingObject>(state_, "sharing");
        }
        if (getter == "getPlayServices") {
            return std::make_shared<QuietObject>(state_, "playServices");
        }
        if (getter == "getPrivacy") {
            return std::make_shared<QuietObject>(state_, "privacy");
        }
        return nullptr;
    }
    std::string Name() const override { return SimulatedPlugin::kClassName; }

private:
    std::shared_ptr<State> state_;
};

} // namespace

SimulatedPlugin::SimulatedPlugin(SimulatedPluginSettings settings) : state_(std::make_shared<State>(settings)) {}

SimulatedPlugin::~SimulatedPlugin() {
    state_->Stop();
}

std::shared_ptr<NativeObject> SimulatedPlugin::CreateObject(std::string_view className) {
    if (className == kNotificationsClassName) {
        return std::make_shared<NotificationsObject>(state_, "notifications");
    }
    if (className != kClassName) {
        return nullptr;
    }
    if (state_->Settings().loadBehaviourFiles) {
        state_->SetBehaviour(LoadBehaviour());
    }
    return std::make_shared<MainObject>(state_);
}

void SimulatedPlugin::SetMessageSink(NativeMessageSink sink) {
    state_->SetSink(std::move(sink));
}

void SimulatedPlugin::SetBehaviourFile(std::filesystem::path path) {
    BehaviourFilePath() = std::move(path);
}

const std::filesystem::path& SimulatedPlugin::BehaviourFile() {
    return BehaviourFilePath();
}

void SimulatedPlugin::SetInteractiveAds(bool interactive) {
    gInteractiveAds.store(interactive);
}

bool SimulatedPlugin::InteractiveAds() {
    return gInteractiveAds.load();
}

Result SimulatedPlugin::ApplyBehaviour(std::string_view text, SimulationBehaviour& behaviour) {
    auto parsed = json::Parse(text);
    if (!parsed) {
        return Result::Fail(parsed.Message());
    }
    if (!parsed->IsObject()) {
        return Result::Fail("expected an object");
    }
    Result read = ReadValue(*parsed, behaviour);
    ClampTimes(behaviour);
    return read;
}

std::chrono::nanoseconds SimulatedPlugin::WaitSlice(double seconds) {
    // Compared as doubles before any conversion: a duration<double> of 1e10 s would overflow the
    // clock's 64-bit nanoseconds and wake at once, over and over.
    if (!(seconds > 0)) {
        return std::chrono::nanoseconds(0);
    }
    const double capped = std::min(seconds, kMaxDelaySeconds);
    return std::chrono::nanoseconds(static_cast<std::int64_t>(std::ceil(capped * 1e9)));
}

SimulationBehaviour SimulatedPlugin::LoadBehaviour() {
    SimulationBehaviour behaviour;
    auto apply = [&](const std::string& where, const ResultOf<std::string>& text) {
        if (!text) {
            return;
        }
        if (Result r = ApplyBehaviour(*text, behaviour); !r) {
            Log::Warning(std::string(kLogPrefix) + where + ": " + r.Message());
        } else {
            Log::Info(std::string(kLogPrefix) + "behaviour from " + where);
        }
    };
    if (Resources::Exists(kPackagedBehaviour)) {
        apply(std::string(kPackagedBehaviour) + ".json", Resources::LoadText(kPackagedBehaviour));
    }
    if (auto data = StorageDirectories::PersistentDataPath()) {
        const std::filesystem::path file = *data / kOverrideFileName;
        if (std::error_code ec; std::filesystem::exists(file, ec)) {
            apply(file.string(), ReadAllText(file));
        }
    }
    if (!BehaviourFile().empty()) {
        auto text = ReadAllText(BehaviourFile());
        if (!text) {
            Log::Warning(std::string(kLogPrefix) + text.Message());
        }
        apply(BehaviourFile().string(), text);
    }
    return behaviour;
}

SimulationBehaviour SimulatedPlugin::Behaviour() const {
    return state_->Behaviour();
}

void SimulatedPlugin::SetBehaviour(SimulationBehaviour behaviour) {
    state_->SetBehaviour(std::move(behaviour));
}

void SimulatedPlugin::AdvanceClock(double seconds) {
    state_->AdvanceClock(seconds);
}

void SimulatedPlugin::WaitUntilIdle() {
    state_->WaitUntilIdle();
}

std::size_t SimulatedPlugin::PendingAnswers() const {
    return state_->Pending();
}

} // namespace eng
