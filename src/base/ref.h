#pragma once

// Holds one reference to a reference-counted object (anything with
// release(): FolderList, PicState, Thumb) and gives it back when it goes out
// of scope, so a reference taken for one function is returned on every way
// out of it. It adopts a reference already taken (acquire(), listing(),
// currentState() hand out one for the caller); it never takes one itself.
// Move-only; take() hands the reference on to whoever keeps it longer.
template<typename T>
class Ref
{
public:
    Ref() = default;
    explicit Ref(T *counted)
        : object(counted)
    { }
    Ref(Ref &&other) noexcept
        : object(other.take())
    { }
    Ref &operator=(Ref &&other) noexcept
    {
        if (this != &other)
            reset(other.take());
        return *this;
    }
    Ref(const Ref &) = delete;
    Ref &operator=(const Ref &) = delete;
    ~Ref() { reset(); }

    T *get() const { return object; }
    T *operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }

    // The reference leaves the holder, not released: the caller now owns it.
    [[nodiscard]] T *take()
    {
        T *counted = object;
        object = nullptr;
        return counted;
    }
    // Gives the reference held back now, and holds counted instead.
    void reset(T *counted = nullptr)
    {
        T *old = object;
        object = counted;
        if (old)
            old->release();
    }

private:
    T *object = nullptr;
};
