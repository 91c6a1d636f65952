#pragma once
// HTTP requests with retries, on the persistent object "Internet".
//
// Transfers run on libcurl's multi interface, polled once per frame on the main thread from the
// routine pass; each request is a routine of the Http component that waits for its attempt, so
// every callback runs on the main thread, in the frame in which the attempt finished. Routines keep
// running while the component is disabled; deactivating or destroying "Internet" drops the requests
// in flight without callbacks.
// TLS peer and host verification stay on, redirects are followed (http and https only), a reply
// with a code of 400 or more is a ServerError and any other failure (no connection, a transport
// error, a time-out, an unexpected code) a NetworkError.
//
// Every request ends with exactly one call of each completion callback that is set: on success, or
// after its last attempt. A request asking for fewer than one attempt makes one. Failed attempts
// are retried after 1 second of game time (so retries wait while the game is paused); the time-out
// of an attempt counts real time.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"

namespace Torvik {

class Http final : public eng::Behaviour {
public:
    enum class Status : int { Ready = 0, Downloading = 1, Done = 2, NetworkError = 3, ServerError = 4 };

    // Extra request headers, sent in this order after the defaults; a name given again (any case)
    // replaces the earlier value.
    using Headers = std::vector<std::pair<std::string, std::string>>;

    // The raw reply. `text()` is the bytes as they came (a byte order mark included).
    struct Body {
        std::vector<std::uint8_t> data;
        std::string Text() const { return {data.begin(), data.end()}; }
    };

    using CompletedFn = std::function<void(Status, std::shared_ptr<const Body>)>; // null body on failure
    using CompletedTextFn = std::function<void(Status, const std::optional<std::string>&)>;
    using TextFn = std::function<void(const std::optional<std::string>&)>;
    using ProgressFn = std::function<void(float)>;

    struct Request {
        Status status = Status::Ready;
        int timeout = 0; // seconds of real time per attempt; 0 or less waits without limit
        int efforts = 1; // attempts; below 1 counts as 1
        std::string url;
        std::optional<std::string> postData; // present: a POST with a JSON body
        std::optional<Headers> header;
        CompletedTextFn onCompletedText; // the body as text without a leading byte order mark
        CompletedFn onCompleted;
        ProgressFn onProgress; // 0 to 1
    };

    static constexpr const char* kObjectName = "Internet";

    Http();
    ~Http() override;

    // Creates "Internet" with the component in the persistent scene, unless it exists.
    static Http* Initialize();
    // Initialize in start-up phase 3, as "Http.Initialize".
    static void RegisterStartupHooks();
    // The live component, created on demand.
    static Http* Instance();

    static void Download(const std::string& url, CompletedFn onCompleted, int timeout = 0, int efforts = 1);
    static void Download(const std::string& url, std::optional<std::string> postdata, std::optional<Headers> header,
                         CompletedFn onCompleted, ProgressFn onProgress, int timeout = 0, int efforts = 1);
    static void DownloadText(const std::string& url, std::optional<std::string> postdata, std::optional<Headers> header,
                             CompletedTextFn onCompleted, ProgressFn onProgress, int timeout = 0, int efforts = 1);
    // The variants with a text-only callback pass the text, or none on failure.
    static void DownloadText(const std::string& url, std::optional<std::string> postdata, std::optional<Headers> header,
                             TextFn onCompleted, ProgressFn onProgress, int timeout = 0, int efforts = 1);
    static void DownloadText(const std::string& url, TextFn onCompleted, int timeout = 0, int efforts = 1);
    static void DownloadText(const std::string& url, std::optional<std::string> postdata, TextFn onCompleted,
                             int timeout = 0, int efforts = 1);

    // Starts the request's routine; the record is shared with the caller, who may watch `status`.
    void Download(std::shared_ptr<Request> request);

    // Transfers in flight (for tests and diagnostics).
    std::size_t ActiveTransfers() const { return transfers_.size(); }

    void OnDestroy() override;

private:
    struct Transfer;
    eng::Routine Run(std::shared_ptr<Request> request);
    // Not named Start: that name is the engine's first-frame callback.
    std::shared_ptr<Transfer> BeginAttempt(const Request& request);
    // Drives every transfer once per frame, whichever request's routine asks first.
    void Poll();
    void Release(const std::shared_ptr<Transfer>& transfer);
    void ReleaseAll();

    void* multi_ = nullptr; // CURLM*
    std::map<void*, std::shared_ptr<Transfer>> transfers_;
    std::int64_t polledFrame_ = -1;
};

} // namespace Torvik
