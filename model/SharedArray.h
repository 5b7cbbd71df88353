#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// A contiguous array held in an immutable shared buffer. Copies share the buffer;
// the first write through detach() gives the writer its own copy.
template <typename T> class SharedArray {
public:
    SharedArray() = default;
    explicit SharedArray(std::vector<T> values) : m_d(std::make_shared<std::vector<T>>(std::move(values))) {}

    std::size_t size() const { return m_d ? m_d->size() : 0; }
    bool empty() const { return size() == 0; }
    const T* data() const { return m_d ? m_d->data() : nullptr; }
    const T& operator[](std::size_t i) const { return (*m_d)[i]; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size(); }
    const std::vector<T>& values() const {
        static const std::vector<T> none;
        return m_d ? *m_d : none;
    }

    // The array to write to; copied first when another holder shares it.
    std::vector<T>& detach() {
        if (!m_d)
            m_d = std::make_shared<std::vector<T>>();
        else if (m_d.use_count() > 1)
            m_d = std::make_shared<std::vector<T>>(*m_d);
        return *m_d;
    }

    bool sharesBufferWith(const SharedArray& o) const { return m_d && m_d == o.m_d; }
    bool operator==(const SharedArray& o) const { return m_d == o.m_d || values() == o.values(); }
    bool operator!=(const SharedArray& o) const { return !(*this == o); }

private:
    std::shared_ptr<std::vector<T>> m_d;
};
