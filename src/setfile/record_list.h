// A list of small records kept as raw bytes in one string, for the lists that a run builds up
// (the items of a selection, the changes of a library run): every such list shares the string's
// one copy of its code, where a vector of each record would bring a copy of its own (the 16-bit
// build stays small).
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

namespace vordant {

template <class T>
class record_list {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    void push_back(const T& r) { bytes_.append(reinterpret_cast<const char*>(&r), sizeof r); }
    bool empty() const { return bytes_.empty(); }
    std::size_t size() const { return bytes_.size() / sizeof(T); }
    // Record k, as a copy; put() stores it back.
    T operator[](std::size_t k) const
    {
        T r;
        std::memcpy(&r, bytes_.data() + k * sizeof r, sizeof r);
        return r;
    }
    void put(std::size_t k, const T& r) { std::memcpy(bytes_.data() + k * sizeof r, &r, sizeof r); }

private:
    std::string bytes_;
};

}  // namespace vordant
