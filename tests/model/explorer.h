// A breadth-first explorer of a finite state space: states hashed, the first of each kept with how it
// was reached, and the states from which a final state can be reached.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace lock_model {

// An array that grows by chunks, so that it never moves what it holds nor needs twice its room
// while it grows.
template <class T>
class chunked {
    static constexpr std::size_t chunk = 1u << 16;

public:
    void push_back(const T& v)
    {
        if (size_ % chunk == 0) chunks_.emplace_back(new T[chunk]);
        chunks_[size_ / chunk][size_ % chunk] = v;
        ++size_;
    }
    const T& operator[](std::size_t i) const { return chunks_[i / chunk][i % chunk]; }
    std::size_t size() const { return size_; }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

// The states seen, each once, in the order they were found: a state's index is its distance order
// from the first, so the path to any state through its parents is a shortest one.
template <class State>
class state_store {
    static_assert(std::has_unique_object_representations_v<State>, "a state hashes by its bytes");

public:
    static constexpr std::uint32_t no_parent = 0xFFFFFFFFu;

    state_store() : table_(1u << 16, 0) {}

    // The index of the state, added (with its parent and the number of the transition that made
    // it) when it is new; `added` says which.
    std::uint32_t insert(const State& s, std::uint32_t parent, std::uint16_t via, bool& added)
    {
        if ((states_.size() + 1) * 2 > table_.size()) grow();
        const std::uint64_t h = hash(s);
        std::size_t at = h & (table_.size() - 1);
        for (;;) {
            const std::uint32_t slot = table_[at];
            if (slot == 0) break;
            if (std::memcmp(&states_[slot - 1], &s, sizeof(State)) == 0) {
                added = false;
                return slot - 1;
            }
            at = (at + 1) & (table_.size() - 1);
        }
        if (states_.size() >= 0xFFFFFFF0u) throw std::runtime_error("too many states");
        states_.push_back(s);
        parent_.push_back(parent);
        via_.push_back(via);
        table_[at] = static_cast<std::uint32_t>(states_.size());
        added = true;
        return static_cast<std::uint32_t>(states_.size() - 1);
    }

    std::size_t size() const { return states_.size(); }
    const State& at(std::uint32_t i) const { return states_[i]; }
    std::uint32_t parent(std::uint32_t i) const { return parent_[i]; }
    std::uint16_t via(std::uint32_t i) const { return via_[i]; }

    // The indices from the first state to state i.
    std::vector<std::uint32_t> path_to(std::uint32_t i) const
    {
        std::vector<std::uint32_t> path;
        for (std::uint32_t j = i; j != no_parent; j = parent_[j])
            path.push_back(j);
        return {path.rbegin(), path.rend()};
    }

private:
    static std::uint64_t hash(const State& s)
    {
        unsigned char bytes[sizeof(State)];
        std::memcpy(bytes, &s, sizeof(State));
        std::uint64_t h = 0x9E3779B97F4A7C15ull;
        for (std::size_t i = 0; i < sizeof(State); i += 8) {
            std::uint64_t w = 0;
            std::memcpy(&w, bytes + i, sizeof(State) - i < 8 ? sizeof(State) - i : 8);
            h = (h ^ w) * 0xBF58476D1CE4E5B9ull;
            h ^= h >> 31;
        }
        return h;
    }

    void grow()
    {
        std::vector<std::uint32_t> bigger(table_.size() * 2, 0);
        for (std::uint32_t i = 0; i < states_.size(); ++i) {
            std::size_t at = hash(states_[i]) & (bigger.size() - 1);
            while (bigger[at] != 0)
                at = (at + 1) & (bigger.size() - 1);
            bigger[at] = i + 1;
        }
        table_ = std::move(bigger);
    }

    chunked<State> states_;
    chunked<std::uint32_t> parent_;
    chunked<std::uint16_t> via_;
    std::vector<std::uint32_t> table_;
};

// The states from which one of `finals` can be reached along the edges (from, to) given: the
// backward closure of the finals.
using edge = std::pair<std::uint32_t, std::uint32_t>;

inline std::vector<bool> reaching(std::size_t count, const std::vector<std::uint32_t>& finals,
                                  const chunked<edge>& edges)
{
    // The edges by their target, as offsets into one array of sources.
    std::vector<std::uint32_t> start(count + 1, 0);
    for (std::size_t k = 0; k < edges.size(); ++k)
        ++start[edges[k].second + 1];
    for (std::size_t i = 0; i < count; ++i)
        start[i + 1] += start[i];
    std::vector<std::uint32_t> from(edges.size());
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::size_t k = 0; k < edges.size(); ++k)
        from[fill[edges[k].second]++] = edges[k].first;
    std::vector<bool> reach(count, false);
    std::vector<std::uint32_t> work;
    for (std::uint32_t f : finals) {
        if (!reach[f]) work.push_back(f);
        reach[f] = true;
    }
    while (!work.empty()) {
        const std::uint32_t t = work.back();
        work.pop_back();
        for (std::uint32_t k = start[t]; k < start[t + 1]; ++k) {
            const std::uint32_t s = from[k];
            if (!reach[s]) {
                reach[s] = true;
                work.push_back(s);
            }
        }
    }
    return reach;
}

}  // namespace lock_model
