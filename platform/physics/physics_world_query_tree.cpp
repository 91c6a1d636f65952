#include "platform/physics/physics_backend.h"

#include <algorithm>

namespace eng {

namespace {
bool IsStandaloneTrigger(const btCollisionObject* o) {
    return o->getUserIndex() == kUserCollider && static_cast<const Collider*>(o->getUserPointer())->IsTrigger();
}
} // namespace

void PhysicsWorldImpl::UpdateQueryTree() {
    QueryTree& t = queryTree;
    if (t.valid) {
        return;
    }
    // Moved boxes alone are refitted into the same tree; it is rebuilt when objects came or went,
    // and every few steps, before bodies that wandered off stretch its boxes too far.
    constexpr int kRefitsPerBuild = 8;
    if (t.rebuild || t.refits >= kRefitsPerBuild) {
        BuildQueryTree();
        t.rebuild = false;
        t.refits = 0;
    } else {
        Refit(queryTree);
        Refit(triggerTree);
        ++t.refits;
    }
    t.valid = true;
}

void PhysicsWorldImpl::Refit(QueryTree& t) {
    for (QueryTree::Large& l : t.large) {
        const btBroadphaseProxy* proxy = l.object->getBroadphaseHandle();
        for (int a = 0; a < 3; ++a) {
            l.lo[a] = proxy->m_aabbMin[a];
            l.hi[a] = proxy->m_aabbMax[a];
        }
    }
    for (std::size_t k = 0; k < t.objects.size(); ++k) {
        if (t.objects[k] != nullptr) {
            const btBroadphaseProxy* proxy = t.objects[k]->getBroadphaseHandle();
            for (int a = 0; a < 3; ++a) {
                QueryTree::Boxes& b = t.boxes[k / QueryTree::kWidth];
                b.lo[a][k % QueryTree::kWidth] = proxy->m_aabbMin[a];
                b.hi[a][k % QueryTree::kWidth] = proxy->m_aabbMax[a];
            }
        }
    }
    // The box of a child reference, from its leaf group or its node (already refitted: children
    // come after their parent in `nodes`).
    auto box = [&t](int ref, float(&lo)[3], float(&hi)[3]) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = BT_LARGE_FLOAT;
            hi[a] = -BT_LARGE_FLOAT;
        }
        const int slots = ref < 0 ? QueryTree::kLeaf : QueryTree::kWidth;
        for (std::size_t k = 0; k < static_cast<std::size_t>(slots); ++k) {
            float clo[3], chi[3];
            if (ref < 0) {
                const std::size_t slot = static_cast<std::size_t>(~ref) * QueryTree::kLeaf + k;
                if (t.objects[slot] == nullptr) {
                    continue;
                }
                for (int a = 0; a < 3; ++a) {
                    clo[a] = t.boxes[slot / QueryTree::kWidth].lo[a][slot % QueryTree::kWidth];
                    chi[a] = t.boxes[slot / QueryTree::kWidth].hi[a][slot % QueryTree::kWidth];
                }
            } else {
                const QueryTree::Node& n = t.nodes[static_cast<std::size_t>(ref)];
                if (n.count[k] == 0) {
                    continue;
                }
                for (int a = 0; a < 3; ++a) {
                    clo[a] = n.lo[a][k];
                    chi[a] = n.hi[a][k];
                }
            }
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], clo[a]);
                hi[a] = std::max(hi[a], chi[a]);
            }
        }
    };
    for (std::size_t i = t.nodes.size(); i-- > 0;) {
        QueryTree::Node& n = t.nodes[i];
        for (int k = 0; k < QueryTree::kWidth; ++k) {
            if (n.count[k] == 0) {
                continue;
            }
            float lo[3], hi[3];
            box(n.child[k], lo, hi);
            for (int a = 0; a < 3; ++a) {
                n.lo[a][k] = lo[a];
                n.hi[a][k] = hi[a];
            }
        }
    }
    if (t.rootCount > 0) {
        box(t.root, t.rootLo, t.rootHi);
    }
}

void PhysicsWorldImpl::BuildQueryTree() {
    std::vector<QueryTree::Entry>& solids = queryTree.entries;
    std::vector<QueryTree::Entry>& triggers = triggerTree.entries;
    solids.clear();
    triggers.clear();
    const btCollisionObjectArray& all = dynamics.getCollisionObjectArray();
    for (int i = 0; i < all.size(); ++i) {
        const btBroadphaseProxy* proxy = all[i]->getBroadphaseHandle();
        if (proxy != nullptr) {
            (IsStandaloneTrigger(all[i]) ? triggers : solids)
                .push_back({proxy->m_aabbMin, proxy->m_aabbMax, (proxy->m_aabbMin + proxy->m_aabbMax) * 0.5f, all[i]});
        }
    }
    BuildTree(queryTree);
    BuildTree(triggerTree);
}

void PhysicsWorldImpl::BuildTree(QueryTree& t) {
    std::vector<QueryTree::Entry>& entries = t.entries;
    auto area = [](const btVector3& lo, const btVector3& hi) {
        const btVector3 e = hi - lo;
        return e.x() * e.y() + e.y() * e.z() + e.z() * e.x();
    };
    t.large.clear();
    if (entries.size() > QueryTree::kMaxLarge * 4) {
        btVector3 lo = entries[0].lo, hi = entries[0].hi;
        for (const QueryTree::Entry& e : entries) {
            lo.setMin(e.lo);
            hi.setMax(e.hi);
        }
        // "Large": a box with more than a sixteenth of the surface of the box around everything.
        const btScalar threshold = area(lo, hi) / 16;
        for (std::size_t i = 0; i < entries.size() && t.large.size() < QueryTree::kMaxLarge;) {
            const QueryTree::Entry& e = entries[i];
            if (area(e.lo, e.hi) > threshold) {
                t.large.push_back({{e.lo.x(), e.lo.y(), e.lo.z()}, {e.hi.x(), e.hi.y(), e.hi.z()}, e.object});
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    t.nodes.clear();
    t.objects.clear();
    t.boxes.clear();
    t.nodes.reserve(entries.size() / QueryTree::kLeaf * 2 + 1);
    // An unused slot: a point so far away that no ray reaches it.
    constexpr float kNowhere = 1e30f;
    auto bounds = [&](std::size_t begin, std::size_t end, btVector3& lo, btVector3& hi) {
        lo = entries[begin].lo;
        hi = entries[begin].hi;
        for (std::size_t i = begin + 1; i < end; ++i) {
            lo.setMin(entries[i].lo);
            hi.setMax(entries[i].hi);
        }
    };
    // Splits [begin, end) along the widest spread of centres so that the first part holds a
    // multiple of `capacity` objects (about half of them) and leaves are filled; returns where the
    // second part starts (`end` when everything fits in one part).
    auto split = [&](std::size_t begin, std::size_t end, std::size_t capacity) {
        if (end - begin <= capacity) {
            return end;
        }
        btVector3 clo = entries[begin].center, chi = clo;
        for (std::size_t i = begin + 1; i < end; ++i) {
            clo.setMin(entries[i].center);
            chi.setMax(entries[i].center);
        }
        const int axis = (chi - clo).maxAxis();
        const std::size_t parts = (end - begin + capacity - 1) / capacity;
        const std::size_t mid = begin + capacity * ((parts + 1) / 2);
        std::nth_element(
            entries.begin() + static_cast<std::ptrdiff_t>(begin), entries.begin() + static_cast<std::ptrdiff_t>(mid),
            entries.begin() + static_cast<std::ptrdiff_t>(end),
            [axis](const QueryTree::Entry& x, const QueryTree::Entry& y) { return x.center[axis] < y.center[axis]; });
        return mid;
    };
    // Returns the child reference of [begin, end).
    auto build = [&](auto& self, std::size_t begin, std::size_t end) -> int {
        constexpr auto kLeaf = static_cast<std::size_t>(QueryTree::kLeaf);
        if (end - begin <= kLeaf) {
            const int group = static_cast<int>(t.objects.size() / kLeaf);
            for (std::size_t slot = 0; slot < kLeaf; ++slot) {
                const std::size_t i = begin + slot;
                const bool used = i < end;
                const btCollisionObject* o = used ? entries[i].object : nullptr;
                if (slot % QueryTree::kWidth == 0) {
                    t.boxes.push_back({});
                }
                QueryTree::Boxes& b = t.boxes.back();
                for (int a = 0; a < 3; ++a) {
                    b.lo[a][slot % QueryTree::kWidth] = used ? entries[i].lo[a] : kNowhere;
                    b.hi[a][slot % QueryTree::kWidth] = used ? entries[i].hi[a] : kNowhere;
                }
                t.objects.push_back(o);
            }
            return ~group;
        }
        // Two levels of halving give the four children, each holding at most `capacity`: the
        // least number of full leaves times a power of four that takes everything in four.
        std::size_t capacity = kLeaf;
        while (capacity * QueryTree::kWidth < end - begin) {
            capacity *= QueryTree::kWidth;
        }
        const std::size_t mid = split(begin, end, 2 * capacity);
        const std::size_t quarter = split(begin, mid, capacity);
        const std::size_t threeQuarters = split(mid, end, capacity);
        const std::size_t edges[5] = {begin, quarter, mid, threeQuarters, end};
        const int index = static_cast<int>(t.nodes.size());
        t.nodes.push_back({});
        for (int k = 0; k < QueryTree::kWidth; ++k) {
            const auto ks = static_cast<std::size_t>(k);
            const std::size_t b0 = edges[ks], b1 = edges[ks + 1];
            int ref = 0;
            btVector3 lo(kNowhere, kNowhere, kNowhere), hi = lo;
            if (b1 > b0) {
                bounds(b0, b1, lo, hi);
                ref = self(self, b0, b1);
            }
            QueryTree::Node& n = t.nodes[static_cast<std::size_t>(index)];
            n.child[k] = ref;
            n.count[k] = static_cast<int>(b1 - b0);
            for (int a = 0; a < 3; ++a) {
                n.lo[a][k] = lo[a];
                n.hi[a][k] = hi[a];
            }
        }
        return index;
    };
    t.root = -1;
    t.rootCount = static_cast<int>(entries.size());
    if (!entries.empty()) {
        btVector3 lo, hi;
        bounds(0, entries.size(), lo, hi);
        t.root = build(build, 0, entries.size());
        for (int a = 0; a < 3; ++a) {
            t.rootLo[a] = lo[a];
            t.rootHi[a] = hi[a];
        }
    }
    t.valid = true;
}

} // namespace eng
