#include "framework/http/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "framework/helpers/basic_ex.h"
#include "framework/helpers/debug_ex.h"
#include "framework/http/http_log.h"
#include "platform/base/ascii.h"
#include "platform/base/log.h"
#include "platform/core/startup.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace Torvik {

using namespace std::string_view_literals;

namespace {

constexpr int kHeaderDumpDepth = 6;
constexpr double kRetryWaitSeconds = 1.0;
constexpr long kMaxRedirects = 10;

eng::Ref<Http>& StoredInstance() {
    static eng::Ref<Http> instance;
    return instance;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
        s.remove_suffix(1);
    }
    return s;
}

// A header that would break the request framing (CR, LF, NUL) or has no usable name is dropped.
bool ValidHeader(std::string_view name, std::string_view value) {
    if (name.empty() || name.find_first_of(":\r\n\0 \t"sv) != std::string_view::npos) {
        return false;
    }
    return value.find_first_of("\r\n\0"sv) == std::string_view::npos;
}

void SetHeader(Http::Headers& headers, std::string name, std::string value) {
    const std::string key = eng::AsciiLower(name);
    for (auto& [n, v] : headers) {
        if (eng::AsciiLower(n) == key) {
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(std::move(name), std::move(value));
}

} // namespace

struct Http::Transfer {
    CURL* easy = nullptr;
    CURLM* multi = nullptr; // set while the easy handle is in the multi handle
    curl_slist* headerList = nullptr;
    std::string url;
    std::vector<std::uint8_t> body;
    Headers responseHeaders;
    char errorText[CURL_ERROR_SIZE] = {};
    bool done = false;
    CURLcode result = CURLE_OK;
    curl_off_t received = 0;
    curl_off_t expected = 0;

    ~Transfer() {
        if (multi != nullptr && easy != nullptr) {
            curl_multi_remove_handle(multi, easy);
        }
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        if (headerList != nullptr) {
            curl_slist_free_all(headerList);
        }
    }

    long ResponseCode() const {
        long code = 0;
        if (easy != nullptr) {
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        }
        return code;
    }

    float Progress() const {
        if (done && result == CURLE_OK) {
            return 1.0f;
        }
        if (expected <= 0) {
            return 0.0f;
        }
        return std::clamp(static_cast<float>(static_cast<double>(received) / static_cast<double>(expected)), 0.0f,
                          1.0f);
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        t->body.insert(t->body.end(), data, data + n);
        return n;
    }

    static size_t OnHeader(char* data, size_t size, size_t count, void* self) {
        auto* t = static_cast<Transfer*>(self);
        const size_t n = size * count;
        const std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {
            t->responseHeaders.clear(); // a new reply after a redirect or an interim answer
        } else if (const size_t colon = line.find(':'); colon != std::string_view::npos) {
            t->responseHeaders.emplace_back(std::string(Trim(line.substr(0, colon))),
                                            std::string(Trim(line.substr(colon + 1))));
        }
        return n;
    }

    static int OnProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t, curl_off_t) {
        auto* t = static_cast<Transfer*>(self);
        t->expected = dltotal;
        t->received = dlnow;
        return 0;
    }
};

Http::Http() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    multi_ = curl_multi_init();
}

Http::~Http() {
    ReleaseAll();
    if (multi_ != nullptr) {
        curl_multi_cleanup(static_cast<CURLM*>(multi_));
    }
}

void Http::RegisterStartupHooks() {
    eng::Startup::Add(eng::StartupPhase::BeforeSceneLoad, "Http.Initialize", [] { Initialize(); });
}

Http* Http::Initialize() {
    eng::Ref<Http>& stored = StoredInstance();
    if (stored.Alive()) {
        return stored.Get();
    }
    eng::World& world = eng::World::Current();
    Http* found = world.FindObjectOfType<Http>(true);
    if (found == nullptr || !found->Alive()) {
        eng::SceneObject* object = world.CreateObject(kObjectName);
        world.MakePersistent(object);
        found = object->AddComponent<Http>();
    }
    stored = found;
    return found;
}

Http* Http::Instance() {
    return Initialize();
}

void Http::Download(const std::string& url, CompletedFn onCompleted, int timeout, int efforts) {
    Download(url, std::nullopt, std::nullopt, std::move(onCompleted), nullptr, timeout, efforts);
}

void Http::Download(const std::string& url, std::optional<std::string> postdata, std::optional<Headers> header,
                    CompletedFn onCompleted, ProgressFn onProgress, int timeout, int efforts) {
    auto r = std::make_shared<Request>();
    r->url = url;
    r->postData = std::move(postdata);
    r->header = std::move(header);
    r->onCompleted = std::move(onCompleted);
    r->onProgress = std::move(onProgress);
    r->timeout = timeout;
    r->efforts = efforts;
    Instance()->Download(std::move(r));
}

void Http::DownloadText(const std::string& url, std::optional<std::string> postdata, std::optional<Headers> header,
                        CompletedTextFn onCompleted, ProgressFn onProgress, int timeout, int efforts) {
    auto r = std::make_shared<Request>();
    r->url = url;
    r->postData = std::move(postdata);
    r->header = std::move(header);
    r->onCompletedText = std::move(onCompleted);
    r->onProgress = std::move(onProgress);
    r->timeout = timeout;
    r->efforts = efforts;
    Instance()->Download(std::move(r));
}

void Http::DownloadText(const std::string& url, std::optional<std::string> postdata, std::optional<Headers> header,
                        TextFn onCompleted, ProgressFn onProgress, int timeout, int efforts) {
    CompletedTextFn dropStatus;
    if (onCompleted) {
        dropStatus = [cb = std::move(onCompleted)](Status, const std::optional<std::string>& text) { cb(text); };
    }
    DownloadText(url, std::move(postdata), std::move(header), std::move(dropStatus), std::move(onProgress), timeout,
                 efforts);
}

void Http::DownloadText(const std::string& url, TextFn onCompleted, int timeout, int efforts) {
    DownloadText(url, std::nullopt, std::nullopt, std::move(onCompleted), nullptr, timeout, efforts);
}

void Http::DownloadText(const std::string& url, std::optional<std::string> postdata, TextFn onCompleted, int timeout,
                        int efforts) {
    DownloadText(url, std::move(postdata), std::nullopt, std::move(onCompleted), nullptr, timeout, efforts);
}

void Http::Download(std::shared_ptr<Request> request) {
    if (!request) {
        return;
    }
    StartRoutine(Run(std::move(request)));
}

std::shared_ptr<Http::Transfer> Http::BeginAttempt(const Request& request) {
    auto t = std::make_shared<Transfer>();
    t->url = request.url;
    t->easy = curl_easy_init();
    if (t->easy == nullptr || multi_ == nullptr) {
        t->done = true;
        t->result = CURLE_FAILED_INIT;
        return t;
    }
    CURL* e = t->easy;
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);

    Headers headers;
    if (request.postData) {
        curl_easy_setopt(e, CURLOPT_POST, 1L);
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postData->size()));
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, request.postData->c_str());
        headers.emplace_back("Content-Type", "application/json");
        headers.emplace_back("Expect", ""); // no 100-continue round trip
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    headers.emplace_back("Accept", "*/*");
    headers.emplace_back("Cache-Control", "no-cache, no-store, must-revalidate");
    if (request.header) {
        for (const auto& [name, value] : *request.header) {
            if (!ValidHeader(name, value)) {
                eng::Log::Warning("[Http] Dropped an invalid request header for " + HttpLog::MaskUrl(request.url));
                continue;
            }
            SetHeader(headers, name, value);
        }
    }
    for (const auto& [name, value] : headers) {
        // "Name:" removes a header curl would add itself; "Name;" sends it empty.
        std::string line = name;
        if (value.empty()) {
            line += name == "Expect" ? ':' : ';';
        } else {
            line += ": ";
            line += value;
        }
        t->headerList = curl_slist_append(t->headerList, line.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headerList);

    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), e) != CURLM_OK) {
        t->done = true;
        t->result = CURLE_FAILED_INIT;
        return t;
    }
    t->multi = static_cast<CURLM*>(multi_);
    transfers_[e] = t;
    return t;
}

void Http::Poll() {
    const std::int64_t frame = eng::Time::FrameCount();
    if (frame == polledFrame_ || multi_ == nullptr) {
        return;
    }
    polledFrame_ = frame;
    auto* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        auto it = transfers_.find(message->easy_handle);
        if (it != transfers_.end()) {
            it->second->done = true;
            it->second->result = message->data.result;
        }
    }
}

void Http::Release(const std::shared_ptr<Transfer>& transfer) {
    if (transfer->multi != nullptr) {
        curl_multi_remove_handle(transfer->multi, transfer->easy);
        transfer->multi = nullptr;
    }
    transfers_.erase(transfer->easy);
}

void Http::ReleaseAll() {
    for (auto& [easy, transfer] : transfers_) {
        if (transfer->multi != nullptr) {
            curl_multi_remove_handle(transfer->multi, transfer->easy);
            transfer->multi = nullptr;
        }
    }
    transfers_.clear();
}

void Http::OnDestroy() {
    ReleaseAll();
}

eng::Routine Http::Run(std::shared_ptr<Request> r) {
    const int attempts = std::max(1, r->efforts);
    const std::string method = r->postData ? "POST" : "GET";
    for (int attempt = 1;; ++attempt) {
        std::string requestLog = "\n" + method + " " + HttpLog::MaskUrl(r->url);
        if (r->header) {
            requestLog += "\nHeader: " + DebugEx::GetStringDebug(HttpLog::MaskHeaders(*r->header),
                                                                 DebugEx::Field | DebugEx::Property, kHeaderDumpDepth);
        }
        if (r->postData) {
            requestLog += "\nPostData:" + HttpLog::LoggedBody(*r->postData);
        }
        eng::Log::Info(requestLog + "\n");

        std::shared_ptr<Transfer> t = BeginAttempt(*r);
        const double start = eng::Time::RealtimeSinceStartup();
        r->status = Status::Downloading;
        bool timedOut = false;
        while (true) {
            Poll();
            if (r->onProgress) {
                BasicEx::SafeInvoke(r->onProgress, t->Progress());
            }
            if (t->done) {
                break;
            }
            if (r->timeout > 0 && eng::Time::RealtimeSinceStartup() - start > r->timeout) {
                timedOut = true;
                break;
            }
            co_await eng::NextFrame{};
        }

        const long code = t->ResponseCode();
        const bool success = t->done && t->result == CURLE_OK && code >= 200 && code <= 299;
        std::string error = "No error";
        if (timedOut) {
            error = "Request timeout";
        } else if (t->result != CURLE_OK) {
            error = t->errorText[0] != '\0' ? std::string(t->errorText) : curl_easy_strerror(t->result);
        } else if (!success) {
            error = "HTTP error " + std::to_string(code);
        }
        const std::string_view bodyText(reinterpret_cast<const char*>(t->body.data()), t->body.size());
        std::string message = "\nDownloaded " + std::to_string(t->body.size()) + " Bytes from ";
        message += method;
        message += " ";
        message += HttpLog::MaskUrl(r->url);
        message += "\nResponseCode: " + std::to_string(code);
        message += "\nHeader: ";
        message += DebugEx::GetStringDebug(HttpLog::MaskHeaders(t->responseHeaders), DebugEx::Field | DebugEx::Property,
                                           kHeaderDumpDepth);
        message += "\nError: ";
        message += error;
        message += "\n";
        message += HttpLog::LoggedBody(bodyText);
        message += "\n";
        eng::Log::Info(message);

        std::shared_ptr<Body> body;
        if (success) {
            body = std::make_shared<Body>();
            body->data = std::move(t->body);
        }
        Release(t);
        t.reset();

        if (success) {
            r->status = Status::Done;
            BasicEx::SafeInvoke(r->onCompletedText, Status::Done,
                                std::optional<std::string>(BasicEx::GetWithoutBOM(std::string_view(body->Text()))));
            BasicEx::SafeInvoke(r->onCompleted, Status::Done, std::shared_ptr<const Body>(body));
            co_return;
        }
        r->status = code >= 400 ? Status::ServerError : Status::NetworkError;
        if (attempt >= attempts) {
            BasicEx::SafeInvoke(r->onCompletedText, r->status, std::optional<std::string>());
            BasicEx::SafeInvoke(r->onCompleted, r->status, std::shared_ptr<const Body>());
            co_return;
        }
        co_await eng::WaitForSeconds{kRetryWaitSeconds};
    }
}

} // namespace Torvik
