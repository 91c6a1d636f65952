#pragma once
// The identity of the machine the game runs on, as the system records it. It is raw and may be
// confidential: callers derive their own identifiers from it and never hand it out as it is.
//
// The desktop reads the first file of its sources that holds non-blank text (the system's machine id),
// falling back to the host name; surrounding white space is removed. Empty when none of them
// answers. The null identity (tests, headless runs) is a fixed text, the same on every machine.
// Thread-safety: any thread; nothing is cached, so a changed file is read anew.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace eng {

class MachineIdentity {
public:
    virtual ~MachineIdentity() = default;
    virtual std::string Identifier() const = 0;
};

// Where the machine's identity is read from, first usable one wins.
struct MachineIdSources {
    std::vector<std::filesystem::path> files = {"/etc/machine-id", "/var/lib/dbus/machine-id"};
    // Last resort when no file holds an identifier; empty: gethostname().
    std::function<std::string()> hostName;
};

class SystemMachineIdentity final : public MachineIdentity {
public:
    explicit SystemMachineIdentity(MachineIdSources sources = {}) : sources_(std::move(sources)) {}
    std::string Identifier() const override;

private:
    MachineIdSources sources_;
};

class FixedMachineIdentity final : public MachineIdentity {
public:
    static constexpr const char* kTestIdentifier = "00000000000000000000000000000000";
    explicit FixedMachineIdentity(std::string identifier = kTestIdentifier) : identifier_(std::move(identifier)) {}
    std::string Identifier() const override { return identifier_; }

private:
    std::string identifier_;
};

} // namespace eng
