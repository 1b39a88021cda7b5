// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// The Python module `quilo`: Quilo-512, -768 and -1024 with the interface of
// hashlib's hash objects, over libquilo.
//
// It is written on the CPython API rather than a binding library: for short
// messages the cost of a call is mostly the binding's, and hashlib's own
// objects set the bar there. Measured with pybind11, making an object and
// taking its digest cost twice what hashlib.sha3_512 costs for 64 bytes;
// here the overhead is a small part of the hash.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <pthread.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <mutex>  // std::lock_guard
#include <new>

#include "quilo_hasher.h"

namespace {

// From this input size on hashlib hashes without the GIL; below it, the
// release and the re-acquisition would cost more than the other threads gain.
constexpr size_t kReleaseGilBytes = 2048;

struct Variant {
    int32_t bits;
    const char *name;
    long block_size;  // the rate, in bytes
};

constexpr Variant kVariants[] = {
    {512, "quilo_512", 192},
    {768, "quilo_768", 128},
    {1024, "quilo_1024", 64},
};

PyTypeObject *g_hash_type;

// A hash object. The hasher lives in the room allocated after the struct,
// at its first address aligned for quilo_hasher.
// A mutex whose operations cannot throw: std::mutex::lock may throw
// std::system_error, and no C++ exception may unwind through the
// interpreter. A default pthread mutex fails only when misused.
class Mutex {
public:
    Mutex() { pthread_mutex_init(&m_, nullptr); }
    ~Mutex() { pthread_mutex_destroy(&m_); }
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;
    void lock() noexcept { pthread_mutex_lock(&m_); }
    bool try_lock() noexcept { return pthread_mutex_trylock(&m_) == 0; }
    void unlock() noexcept { pthread_mutex_unlock(&m_); }

private:
    pthread_mutex_t m_;
};

struct QuiloObject {
    PyObject_HEAD
    quilo_hasher *h;
    const Variant *variant;
    // Taken around every use of the hasher: a thread hashing a large input
    // runs without the GIL, and nothing else may touch the hasher meanwhile.
    Mutex mutex;
};

constexpr Py_ssize_t kObjectSize = sizeof(QuiloObject) + alignof(quilo_hasher) - 1 + sizeof(quilo_hasher);

// Takes an object's lock. Another thread may hold it while it hashes without
// the GIL; waiting for it with the GIL held would stall every Python
// thread, so a wait, when there is one, happens without the GIL.
class Lock {
public:
    explicit Lock(Mutex &m) : m_(m) {
        if (!m_.try_lock()) {
            Py_BEGIN_ALLOW_THREADS
            m_.lock();
            Py_END_ALLOW_THREADS
        }
    }
    ~Lock() { m_.unlock(); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    Mutex &m_;
};

// The bytes of an object with the buffer interface, held for the life of
// this view: the exporter cannot resize or free them meanwhile, so they may
// be read without the GIL. A simple request only succeeds for contiguous
// memory, so a strided buffer raises BufferError instead of being hashed
// in the wrong order.
class ByteView {
public:
    ByteView() = default;
    ByteView(const ByteView &) = delete;
    ByteView &operator=(const ByteView &) = delete;
    ~ByteView() {
        if (held_) {
            PyBuffer_Release(&view_);
        }
    }

    // False, with the Python error set, when `obj` has no bytes to hash.
    bool open(PyObject *obj) {
        // hashlib's message: text has no bytes until it is encoded.
        if (PyUnicode_Check(obj)) {
            PyErr_SetString(PyExc_TypeError, "Strings must be encoded before hashing");
            return false;
        }
        held_ = PyObject_GetBuffer(obj, &view_, PyBUF_SIMPLE) == 0;
        return held_;
    }
    const void *data() const { return view_.buf; }
    size_t size() const { return static_cast<size_t>(view_.len); }

private:
    Py_buffer view_;
    bool held_ = false;
};

// Sets the Python error for a libquilo status; returns whether it was OK.
bool check(int32_t status) {
    if (status == QUILO_OK) {
        return true;
    }
    if (status == QUILO_ERR_PARTIAL_BYTE) {
        PyErr_SetString(PyExc_ValueError,
                        "the message ends inside a byte: no bits can be added after "
                        "update_bits with a length that is not a multiple of 8");
    } else {
        PyErr_Format(PyExc_RuntimeError, "libquilo failed with status %d", static_cast<int>(status));
    }
    return false;
}

// A new object with an uninitialised hasher.
QuiloObject *allocate(const Variant &v) {
    QuiloObject *self = PyObject_New(QuiloObject, g_hash_type);
    if (self == nullptr) {
        return nullptr;
    }
    const uintptr_t room = reinterpret_cast<uintptr_t>(self + 1);
    const uintptr_t align = alignof(quilo_hasher);
    self->h = reinterpret_cast<quilo_hasher *>((room + align - 1) & ~(align - 1));
    self->variant = &v;
    new (&self->mutex) Mutex();
    return self;
}

void hash_dealloc(PyObject *obj) {
    QuiloObject *self = reinterpret_cast<QuiloObject *>(obj);
    PyTypeObject *type = Py_TYPE(obj);
    // The hasher holds message bytes; they may be secret.
    explicit_bzero(self->h, sizeof *self->h);
    self->mutex.~Mutex();
    PyObject_Free(obj);
    Py_DECREF(type);
}

// Appends `bits` bits read from the first `bytes` bytes of `p`.
bool absorb(QuiloObject *self, const void *p, uint64_t bits, size_t bytes) {
    int32_t status;
    if (bytes >= kReleaseGilBytes) {
        Py_BEGIN_ALLOW_THREADS
        {
            std::lock_guard<Mutex> lock(self->mutex);
            status = quilo_hasher_update_bits(self->h, p, bits);
        }
        Py_END_ALLOW_THREADS
    } else {
        Lock lock(self->mutex);
        status = quilo_hasher_update_bits(self->h, p, bits);
    }
    return check(status);
}

bool absorb_object(QuiloObject *self, PyObject *data) {
    ByteView bytes;
    if (!bytes.open(data)) {
        return false;
    }
    // The hasher counts bits in 64 bits; a buffer of 2**61 bytes or more
    // (one that maps memory it does not hold, say) would wrap the count.
    if (bytes.size() > UINT64_MAX / 8) {
        PyErr_SetString(PyExc_OverflowError, "data is too long: its bit length exceeds 64 bits");
        return false;
    }
    return absorb(self, bytes.data(), 8 * static_cast<uint64_t>(bytes.size()), bytes.size());
}

// The object behind quilo.new and the named constructors; `data` may be null.
PyObject *make(const Variant &v, PyObject *data) {
    QuiloObject *self = allocate(v);
    if (self == nullptr) {
        return nullptr;
    }
    if (!check(quilo_hasher_init(self->h, v.bits)) ||
        (data != nullptr && !absorb_object(self, data))) {
        Py_DECREF(self);
        return nullptr;
    }
    return reinterpret_cast<PyObject *>(self);
}

PyObject *hash_update(PyObject *self, PyObject *data) {
    if (!absorb_object(reinterpret_cast<QuiloObject *>(self), data)) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

PyObject *hash_update_bits(PyObject *obj, PyObject *const *args, Py_ssize_t nargs) {
    QuiloObject *self = reinterpret_cast<QuiloObject *>(obj);
    if (nargs != 2) {
        PyErr_Format(PyExc_TypeError, "update_bits() takes 2 arguments (%zd given)", nargs);
        return nullptr;
    }
    ByteView bytes;
    if (!bytes.open(args[0])) {
        return nullptr;
    }
    int overflow = 0;
    const long long nbits = PyLong_AsLongLongAndOverflow(args[1], &overflow);
    if (nbits == -1 && PyErr_Occurred()) {
        return nullptr;
    }
    // Compared in bytes: 8 * len(data) may not fit in 64 bits.
    if (overflow != 0 || nbits < 0 || (static_cast<uint64_t>(nbits) + 7) / 8 > bytes.size()) {
        PyErr_SetString(PyExc_ValueError, "nbits must be between 0 and 8 * len(data)");
        return nullptr;
    }
    const uint64_t bits = static_cast<uint64_t>(nbits);
    if (!absorb(self, bytes.data(), bits, static_cast<size_t>((bits + 7) / 8))) {
        return nullptr;
    }
    Py_RETURN_NONE;
}

// The digest of the message so far into `out`; the hasher goes on.
bool finish(QuiloObject *self, uint8_t *out) {
    int32_t status;
    {
        Lock lock(self->mutex);
        status = quilo_hasher_final(self->h, out);
    }
    return check(status);
}

Py_ssize_t digest_size(const QuiloObject *self) { return self->variant->bits / 8; }

PyObject *hash_digest(PyObject *obj, PyObject *) {
    QuiloObject *self = reinterpret_cast<QuiloObject *>(obj);
    uint8_t out[QUILO_MAX_DIGEST_BYTES];
    if (!finish(self, out)) {
        return nullptr;
    }
    return PyBytes_FromStringAndSize(reinterpret_cast<const char *>(out), digest_size(self));
}

PyObject *hash_hexdigest(PyObject *obj, PyObject *) {
    static const char kHex[] = "0123456789abcdef";
    QuiloObject *self = reinterpret_cast<QuiloObject *>(obj);
    uint8_t out[QUILO_MAX_DIGEST_BYTES];
    if (!finish(self, out)) {
        return nullptr;
    }
    const Py_ssize_t n = digest_size(self);
    PyObject *hex = PyUnicode_New(2 * n, 127);
    if (hex == nullptr) {
        return nullptr;
    }
    Py_UCS1 *chars = PyUnicode_1BYTE_DATA(hex);
    for (Py_ssize_t i = 0; i < n; ++i) {
        chars[2 * i] = static_cast<Py_UCS1>(kHex[out[i] >> 4]);
        chars[2 * i + 1] = static_cast<Py_UCS1>(kHex[out[i] & 15]);
    }
    return hex;
}

PyObject *hash_copy(PyObject *obj, PyObject *) {
    QuiloObject *self = reinterpret_cast<QuiloObject *>(obj);
    QuiloObject *copy = allocate(*self->variant);
    if (copy == nullptr) {
        return nullptr;
    }
    // Under the source's lock, so a thread hashing into the source meanwhile
    // cannot leave the copy half updated. The hasher holds no pointer, so a
    // plain copy is an independent hasher.
    Lock lock(self->mutex);
    *copy->h = *self->h;
    return reinterpret_cast<PyObject *>(copy);
}

PyObject *hash_name(PyObject *obj, void *) {
    return PyUnicode_FromString(reinterpret_cast<QuiloObject *>(obj)->variant->name);
}

PyObject *hash_digest_size(PyObject *obj, void *) {
    return PyLong_FromSsize_t(digest_size(reinterpret_cast<QuiloObject *>(obj)));
}

PyObject *hash_block_size(PyObject *obj, void *) {
    return PyLong_FromLong(reinterpret_cast<QuiloObject *>(obj)->variant->block_size);
}

PyObject *hash_repr(PyObject *obj) {
    return PyUnicode_FromFormat("<%s quilo.QuiloHash object @ %p>",
                                reinterpret_cast<QuiloObject *>(obj)->variant->name, obj);
}

// The method table holds every kind of C function as a PyCFunction.
template <typename F>
PyCFunction as_method(F *f) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(f));
}

PyMethodDef hash_methods[] = {
    {"update", hash_update, METH_O,
     PyDoc_STR("update($self, data, /)\n--\n\nAppends the bytes of a bytes-like object to the message.")},
    {"update_bits", as_method(hash_update_bits), METH_FASTCALL,
     PyDoc_STR("update_bits($self, data, nbits, /)\n--\n\n"
               "Appends the first nbits bits of data, each byte most significant bit first.\n"
               "Once nbits is not a multiple of 8 the message ends inside a byte, and a\n"
               "later update that adds bits raises ValueError.")},
    {"digest", hash_digest, METH_NOARGS,
     PyDoc_STR("digest($self, /)\n--\n\nThe digest of the message so far, as bytes.")},
    {"hexdigest", hash_hexdigest, METH_NOARGS,
     PyDoc_STR("hexdigest($self, /)\n--\n\nThe digest of the message so far, as lower-case hex.")},
    {"copy", hash_copy, METH_NOARGS,
     PyDoc_STR("copy($self, /)\n--\n\nAn independent copy that goes on from the same message.")},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef hash_getset[] = {
    {"name", hash_name, nullptr, PyDoc_STR("quilo_512, quilo_768 or quilo_1024"), nullptr},
    {"digest_size", hash_digest_size, nullptr, PyDoc_STR("The digest length in bytes."), nullptr},
    {"block_size", hash_block_size, nullptr, PyDoc_STR("The rate in bytes."), nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot hash_slots[] = {
    {Py_tp_dealloc, reinterpret_cast<void *>(hash_dealloc)},
    {Py_tp_repr, reinterpret_cast<void *>(hash_repr)},
    {Py_tp_methods, hash_methods},
    {Py_tp_getset, hash_getset},
    {Py_tp_doc, const_cast<char *>(
                    "A Quilo hash object; made by quilo.new or quilo.quilo_512/768/1024.")},
    {0, nullptr},
};

PyType_Spec hash_spec = {
    "quilo.QuiloHash", static_cast<int>(kObjectSize), 0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE, hash_slots};

// Reads the arguments of a constructor: `names` in order, of which the
// first `positional` may also come by position, and the rest by keyword
// only. `out` receives borrowed references, null for those absent.
bool parse_arguments(const char *function, PyObject *const *args, Py_ssize_t nargs,
                     PyObject *kwnames, const char *const *names, Py_ssize_t count,
                     Py_ssize_t positional, PyObject **out) {
    if (nargs > positional) {
        PyErr_Format(PyExc_TypeError, "%s() takes at most %zd positional arguments (%zd given)",
                     function, positional, nargs);
        return false;
    }
    for (Py_ssize_t i = 0; i < count; ++i) {
        out[i] = i < nargs ? args[i] : nullptr;
    }
    const Py_ssize_t nkw = kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t k = 0; k < nkw; ++k) {
        PyObject *key = PyTuple_GET_ITEM(kwnames, k);
        Py_ssize_t i = 0;
        while (i < count && PyUnicode_CompareWithASCIIString(key, names[i]) != 0) {
            ++i;
        }
        if (i == count) {
            PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", function, key);
            return false;
        }
        if (out[i] != nullptr) {
            PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", function,
                         names[i]);
            return false;
        }
        out[i] = args[nargs + k];
    }
    return true;
}

// quilo_512(data=b'', *, usedforsecurity=True) and its siblings.
// usedforsecurity is accepted, and has no effect, as hashlib's constructors
// take it.
template <int kIndex>
PyObject *construct(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const char *const names[] = {"data", "usedforsecurity"};
    const Variant &v = kVariants[kIndex];
    PyObject *arg[2];
    if (nargs == 1 && kwnames == nullptr) {  // the common call, quickly
        return make(v, args[0]);
    }
    if (!parse_arguments(v.name, args, nargs, kwnames, names, 2, 1, arg)) {
        return nullptr;
    }
    return make(v, arg[0]);
}

const Variant *variant_named(PyObject *name) {
    if (!PyUnicode_Check(name)) {
        PyErr_Format(PyExc_TypeError, "the name of the hash must be a str, not %s",
                     Py_TYPE(name)->tp_name);
        return nullptr;
    }
    // Names are case-insensitive, and '-' and '_' are both in use.
    Py_ssize_t length;
    const char *text = PyUnicode_AsUTF8AndSize(name, &length);
    if (text == nullptr) {
        return nullptr;
    }
    for (const Variant &v : kVariants) {
        if (static_cast<size_t>(length) != strlen(v.name)) {
            continue;
        }
        bool same = true;
        for (Py_ssize_t i = 0; i < length && same; ++i) {
            char c = text[i] == '-' ? '_' : text[i];
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            same = c == v.name[i];
        }
        if (same) {
            return &v;
        }
    }
    PyErr_Format(PyExc_ValueError, "unsupported hash type %U", name);
    return nullptr;
}

PyObject *module_new(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const char *const names[] = {"name", "data", "usedforsecurity"};
    PyObject *arg[3];
    if (!parse_arguments("new", args, nargs, kwnames, names, 3, 2, arg)) {
        return nullptr;
    }
    if (arg[0] == nullptr) {
        PyErr_SetString(PyExc_TypeError, "new() missing required argument 'name'");
        return nullptr;
    }
    const Variant *v = variant_named(arg[0]);
    return v == nullptr ? nullptr : make(*v, arg[1]);
}

// The digests of the items of a tuple, as a list. Allocates with new
// (std::nothrow): a C++ exception must never unwind through the
// interpreter, and running out of memory is a MemoryError.
PyObject *hash_items(const Variant &v, PyObject *items) {
    const size_t count = static_cast<size_t>(PyTuple_GET_SIZE(items));
    const size_t out = static_cast<size_t>(v.bits / 8);
    if (count > SIZE_MAX / out) {
        return PyErr_NoMemory();
    }
    std::unique_ptr<ByteView[]> views(new (std::nothrow) ByteView[count]);
    std::unique_ptr<const void *[]> data(new (std::nothrow) const void *[count]);
    std::unique_ptr<size_t[]> lens(new (std::nothrow) size_t[count]);
    std::unique_ptr<uint8_t[]> digests(new (std::nothrow) uint8_t[count * out]);
    if (count > 0 && (views == nullptr || data == nullptr || lens == nullptr || digests == nullptr)) {
        return PyErr_NoMemory();
    }
    size_t total = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!views[i].open(PyTuple_GET_ITEM(items, static_cast<Py_ssize_t>(i)))) {
            return nullptr;
        }
        data[i] = views[i].data();
        lens[i] = views[i].size();
        total += lens[i];
    }
    int32_t status;
    if (total >= kReleaseGilBytes) {
        Py_BEGIN_ALLOW_THREADS
        status = quilo_hash_many(v.bits, count, data.get(), lens.get(), digests.get());
        Py_END_ALLOW_THREADS
    } else {
        status = quilo_hash_many(v.bits, count, data.get(), lens.get(), digests.get());
    }
    if (!check(status)) {
        return nullptr;
    }
    PyObject *result = PyList_New(static_cast<Py_ssize_t>(count));
    for (size_t i = 0; result != nullptr && i < count; ++i) {
        PyObject *digest = PyBytes_FromStringAndSize(reinterpret_cast<const char *>(digests.get() + i * out),
                                                     static_cast<Py_ssize_t>(out));
        if (digest == nullptr) {
            Py_CLEAR(result);
            break;
        }
        PyList_SET_ITEM(result, static_cast<Py_ssize_t>(i), digest);
    }
    return result;
}

// hash_many(buffers, name='quilo_512'): the digests of many messages in one
// call (quilo_hash_many), which runs up to four of them in lockstep where
// the engine can. Every buffer is held until the end, so the bytes stay put
// while the GIL is released.
PyObject *module_hash_many(PyObject *, PyObject *const *args, Py_ssize_t nargs, PyObject *kwnames) {
    static const char *const names[] = {"buffers", "name"};
    PyObject *arg[2];
    if (!parse_arguments("hash_many", args, nargs, kwnames, names, 2, 2, arg)) {
        return nullptr;
    }
    if (arg[0] == nullptr) {
        PyErr_SetString(PyExc_TypeError, "hash_many() missing required argument 'buffers'");
        return nullptr;
    }
    const Variant *v = &kVariants[0];
    if (arg[1] != nullptr && (v = variant_named(arg[1])) == nullptr) {
        return nullptr;
    }
    // A tuple of its own: PySequence_Fast hands back a list itself, and an
    // item's __buffer__ (Python code since 3.12) may shorten or clear that
    // list while the loop below walks it.
    PyObject *items;
    if (PyList_CheckExact(arg[0]) || PyTuple_CheckExact(arg[0])) {
        items = PySequence_Tuple(arg[0]);
    } else {
        PyObject *iterator = PyObject_GetIter(arg[0]);
        if (iterator == nullptr) {
            PyErr_SetString(PyExc_TypeError, "hash_many() takes an iterable of bytes-like objects");
            return nullptr;
        }
        items = PySequence_Tuple(iterator);
        Py_DECREF(iterator);
    }
    if (items == nullptr) {
        return nullptr;
    }
    PyObject *result = hash_items(*v, items);
    Py_DECREF(items);
    return result;
}

PyObject *module_engine(PyObject *, PyObject *) { return PyUnicode_FromString(quilo_engine()); }

PyMethodDef module_methods[] = {
    {"quilo_512", as_method(construct<0>), METH_FASTCALL | METH_KEYWORDS,
     PyDoc_STR("quilo_512(data=b'', *, usedforsecurity=True)\n--\n\n"
               "A new Quilo-512 hash object, fed with data.")},
    {"quilo_768", as_method(construct<1>), METH_FASTCALL | METH_KEYWORDS,
     PyDoc_STR("quilo_768(data=b'', *, usedforsecurity=True)\n--\n\n"
               "A new Quilo-768 hash object, fed with data.")},
    {"quilo_1024", as_method(construct<2>), METH_FASTCALL | METH_KEYWORDS,
     PyDoc_STR("quilo_1024(data=b'', *, usedforsecurity=True)\n--\n\n"
               "A new Quilo-1024 hash object, fed with data.")},
    {"new", as_method(module_new), METH_FASTCALL | METH_KEYWORDS,
     PyDoc_STR("new(name, data=b'', *, usedforsecurity=True)\n--\n\n"
               "A new hash object by name: quilo_512, quilo-512 or QUILO-512, and the same\n"
               "for 768 and 1024.")},
    {"hash_many", as_method(module_hash_many), METH_FASTCALL | METH_KEYWORDS,
     PyDoc_STR("hash_many(buffers, name='quilo_512')\n--\n\n"
               "The digests of many messages at once, as a list of bytes in their order:\n"
               "buffers is any iterable of bytes-like objects, name as for new(). On the\n"
               "avx512 engine up to four messages are hashed in lockstep, which takes about\n"
               "0.6x the time of hashing them one by one. The GIL is released while hashing.")},
    {"engine", module_engine, METH_NOARGS,
     PyDoc_STR("engine()\n--\n\n"
               "The libquilo engine that hashes on this processor: avx512, avx2 or portable.")},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT,
    "quilo",
    PyDoc_STR("Quilo-512, Quilo-768 and Quilo-1024 with the interface of hashlib:\n\n"
              "    quilo.quilo_512(b'abc').hexdigest()\n"
              "    h = quilo.new('quilo-768'); h.update(data); h.digest()\n\n"
              "update_bits(data, nbits) also hashes messages that end inside a byte."),
    -1,
    module_methods,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// The names as a new set, for algorithms_available and _guaranteed.
PyObject *name_set() {
    PyObject *names = PySet_New(nullptr);
    for (const Variant &v : kVariants) {
        PyObject *name = names == nullptr ? nullptr : PyUnicode_FromString(v.name);
        if (name == nullptr || PySet_Add(names, name) != 0) {
            Py_XDECREF(name);
            Py_XDECREF(names);
            return nullptr;
        }
        Py_DECREF(name);
    }
    return names;
}

}  // namespace

PyMODINIT_FUNC PyInit_quilo(void) {
    PyObject *module = PyModule_Create(&module_def);
    if (module == nullptr) {
        return nullptr;
    }
    g_hash_type = reinterpret_cast<PyTypeObject *>(PyType_FromSpec(&hash_spec));
    PyObject *available = name_set();
    PyObject *guaranteed = name_set();
    if (g_hash_type == nullptr || available == nullptr || guaranteed == nullptr ||
        PyModule_AddObjectRef(module, "QuiloHash", reinterpret_cast<PyObject *>(g_hash_type)) != 0 ||
        PyModule_AddObjectRef(module, "algorithms_available", available) != 0 ||
        PyModule_AddObjectRef(module, "algorithms_guaranteed", guaranteed) != 0 ||
        PyModule_AddStringConstant(module, "__version__", QUILO_VERSION) != 0) {
        Py_XDECREF(available);
        Py_XDECREF(guaranteed);
        Py_DECREF(module);
        return nullptr;
    }
    Py_DECREF(available);
    Py_DECREF(guaranteed);
    return module;
}
