#pragma once
// Hands an outside address to whatever the system opens addresses with (a browser, the store).
//
// The device only opens: deciding which addresses may be opened is the caller's policy. The desktop
// opener passes the address as one argument to the system's opener (SDL_OpenURL); no shell ever
// sees it. The null opener (tests, headless runs) records the address and opens nothing.
// Calls come from the main thread.

#include <string>
#include <vector>

namespace eng {

class AddressOpener {
public:
    virtual ~AddressOpener() = default;
    // False when the system could not open it.
    virtual bool Open(const std::string& address) = 0;
};

class SystemAddressOpener final : public AddressOpener {
public:
    bool Open(const std::string& address) override;
};

class RecordingAddressOpener final : public AddressOpener {
public:
    // What Open answers.
    explicit RecordingAddressOpener(bool succeeds = true) : succeeds_(succeeds) {}
    bool Open(const std::string& address) override {
        opened_.push_back(address);
        return succeeds_;
    }
    // Every address asked for, in order, including those answered with false.
    const std::vector<std::string>& Opened() const { return opened_; }

private:
    bool succeeds_;
    std::vector<std::string> opened_;
};

} // namespace eng
