#include "platform/core/object.h"

#include <atomic>

namespace eng {

HandleTable* HandleTable::current = nullptr;

namespace {
// Process-wide so that handles from an earlier world never match objects of a later one.
std::atomic<std::uint32_t> gNextSerial{1};
} // namespace

ObjectId HandleTable::Add(Object* object) {
    std::uint32_t serial = gNextSerial.fetch_add(1, std::memory_order_relaxed);
    if (serial == 0) {
        serial = gNextSerial.fetch_add(1, std::memory_order_relaxed); // skip the "no object" value on wrap
    }
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        slots_.push_back({});
    }
    slots_[index] = {object, serial};
    return {index, serial};
}

void HandleTable::Remove(ObjectId id) {
    if (id.serial == 0 || id.index >= slots_.size() || slots_[id.index].serial != id.serial) {
        return;
    }
    slots_[id.index] = {};
    free_.push_back(id.index);
}

Object::Object() : table_(HandleTable::current) {
    if (table_ != nullptr) {
        id_ = table_->Add(this);
    }
}

Object::~Object() {
    if (table_ != nullptr) {
        table_->Remove(id_);
    }
}

} // namespace eng
