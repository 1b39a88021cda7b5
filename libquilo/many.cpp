// SPDX-License-Identifier: MIT OR Apache-2.0
// SPDX-FileCopyrightText: The Quilo authors

// Many messages at once, above the engines: which message runs in which
// lane, when, and how each one's padding and squeeze fit in. An engine with
// a multi-state form (LaneEngine) advances up to its number of lanes in
// lockstep; a lane whose message ends takes the next, so messages of mixed
// lengths keep the lanes busy. The schedule depends on the messages'
// lengths, never on their bytes.
#include <string.h>

#include <array>
#include <utility>

#include "dispatch.h"
#include "hasher_internal.h"
#include "mode.h"
#include "quilo_hasher.h"
#include "wipe.h"

namespace quilo {
namespace {

constexpr size_t kMaxLanes = 4;

// For update_many, engines without a multi-state form run their lanes one
// after another, so that its schedule is the same on every engine (and the
// valgrind checks, which cannot run AVX-512, see it).
template <EngineId id>
void absorb_each(uint8_t *const *states, const uint8_t *const *data, size_t lanes, size_t blocks,
                 size_t rate_bytes) {
    for (size_t k = 0; k < lanes; ++k) {
        engine(id).absorb(states[k], data[k], blocks, rate_bytes);
    }
}

template <size_t... Id>
constexpr std::array<LaneEngine, kEngineCount> lanes_each(std::index_sequence<Id...>) {
    return {{{4, absorb_each<static_cast<EngineId>(Id)>}...}};
}

const LaneEngine &lanes_of(EngineId id) {
    static constexpr std::array<LaneEngine, kEngineCount> kEach = lanes_each(std::make_index_sequence<kEngineCount>{});
    const LaneEngine *own = lane_engine(id);
    return own != nullptr ? *own : kEach[id];
}

// Quilo-1024's second half of the digest comes after one more permutation:
// absorbing a zero block is that permutation, so it runs in lockstep too.
alignas(64) constexpr uint8_t kZeroBlock[kMaxRateBytes] = {};

// One step of the busy lanes, the same for messages and for updates: each
// absorbs as many blocks as the lane with the fewest left in its phase has;
// a lane that `refill` finds without more work leaves `busy` (the last one
// takes its place). Returns how many lanes are still busy.
template <typename Lane, typename StateOf, typename Refill>
size_t step_lanes(const LaneEngine &many, Lane **busy, size_t active, size_t rate, StateOf state_of,
                  Refill refill) {
    size_t step = busy[0]->blocks;
    uint8_t *states[kMaxLanes];
    const uint8_t *in[kMaxLanes];
    for (size_t k = 0; k < active; ++k) {
        step = busy[k]->blocks < step ? busy[k]->blocks : step;
        states[k] = state_of(*busy[k]);
        in[k] = busy[k]->next;
    }
    many.absorb(states, in, active, step, rate);
    for (size_t k = 0; k < active;) {
        Lane &l = *busy[k];
        l.next += step * rate;
        l.blocks -= step;
        if (refill(l)) {
            ++k;
        } else {
            busy[k] = busy[--active];
        }
    }
    return active;
}

// ---- quilo_hash_many ----------------------------------------------------------

// A message in a lane goes through its whole blocks (read in place), its
// padded tail, and for Quilo-1024 the zero block of the squeeze.
enum class Phase : uint8_t { Body, Tail, Squeeze };

struct MessageLane {
    alignas(64) uint8_t state[kStateBytes];
    alignas(64) uint8_t tail[2 * kMaxRateBytes];
    const uint8_t *next;   // the lane's next block
    size_t blocks;         // blocks left in this phase
    size_t message;
    const uint8_t *bytes;  // the message and its length, read once
    size_t len;
    Phase phase;
};

class ManyMessages {
public:
    ManyMessages(const Engine &e, int32_t hashbitlen, size_t count, const void *const *data,
                 const size_t *lens, uint8_t *digests)
        : e_(e), hashbitlen_(hashbitlen), rate_(rate_bytes(hashbitlen)), count_(count), data_(data),
          lens_(lens), digests_(digests) {}

    // Starts the lane's next message; false when none is left.
    bool start(MessageLane &l) {
        if (next_ == count_) {
            return false;
        }
        l.message = next_++;
        e_.init(l.state);
        l.phase = Phase::Body;
        l.bytes = static_cast<const uint8_t *>(data_[l.message]);
        l.len = lens_[l.message];
        l.next = l.bytes;
        l.blocks = l.len / rate_;
        return true;
    }

    // Moves a lane whose phase has run out on to the next one with work,
    // writing a digest and taking the next message on the way; false when
    // the lane has nothing more to do.
    bool refill(MessageLane &l) {
        while (l.blocks == 0) {
            uint8_t *digest = digests_ + l.message * static_cast<size_t>(hashbitlen_ / 8);
            switch (l.phase) {
            case Phase::Body: {
                const size_t body = l.len - l.len % rate_;
                l.blocks = pad_tail(body > 0 ? l.bytes + body : l.bytes, 8 * (l.len - body), rate_, l.tail);
                l.next = l.tail;
                l.phase = Phase::Tail;
                break;
            }
            case Phase::Tail:
                if (hashbitlen_ == 1024) {
                    e_.extract(l.state, digest, 64);
                    l.next = kZeroBlock;
                    l.blocks = 1;
                    l.phase = Phase::Squeeze;
                    break;
                }
                e_.extract(l.state, digest, static_cast<size_t>(hashbitlen_ / 8));
                if (!start(l)) {
                    return false;
                }
                break;
            case Phase::Squeeze:
                e_.extract(l.state, digest + 64, 64);
                if (!start(l)) {
                    return false;
                }
                break;
            }
        }
        return true;
    }

    void run(const LaneEngine &many) {
        MessageLane lanes[kMaxLanes];
        MessageLane *busy[kMaxLanes];
        size_t active = 0;
        const size_t most = many.lanes < kMaxLanes ? many.lanes : kMaxLanes;
        while (active < most && start(lanes[active])) {
            refill(lanes[active]);  // a message always has a tail to run
            busy[active] = &lanes[active];
            ++active;
        }
        while (active > 0) {
            active = step_lanes(
                many, busy, active, rate_, [](MessageLane &l) { return l.state; },
                [this](MessageLane &l) { return refill(l); });
        }
        wipe(lanes, sizeof lanes);
    }

private:
    const Engine &e_;
    const int32_t hashbitlen_;
    const size_t rate_;
    const size_t count_;
    const void *const *data_;
    const size_t *lens_;
    uint8_t *digests_;
    size_t next_ = 0;
};

}  // namespace

int32_t hash_many_on(EngineId id, int32_t hashbitlen, size_t count, const void *const *data,
                     const size_t *lens, uint8_t *digests) {
    if (count > 0 && (data == nullptr || lens == nullptr || digests == nullptr)) {
        return QUILO_ERR_NULL;
    }
    if (count == 1) {  // quilo_hash, which checks the rest in the same order
        return hash_on(id, hashbitlen, data[0], lens[0], digests);
    }
    for (size_t i = 0; i < count; ++i) {
        if (data[i] == nullptr && lens[i] != 0) {
            return QUILO_ERR_NULL;
        }
    }
    if (!valid_length(hashbitlen)) {
        return QUILO_ERR_HASHBITLEN;
    }
    // No messages, or an engine without a multi-state form: one call per
    // message is the fastest there is (the schedule costs a few per cent
    // on short messages and has no lanes to fill).
    const LaneEngine *own = lane_engine(id);
    if (count == 0 || own == nullptr) {
        const size_t out = static_cast<size_t>(hashbitlen / 8);
        for (size_t i = 0; i < count; ++i) {
            hash_on(id, hashbitlen, data[i], lens[i], digests + i * out);
        }
        return QUILO_OK;
    }
    ManyMessages(engine(id), hashbitlen, count, data, lens, digests).run(*own);
    return QUILO_OK;
}

// ---- quilo_hasher_update_many -------------------------------------------------

namespace {

// Updates are taken in windows of this many, so that the bookkeeping of
// which update waits for which fits in one word on the stack.
constexpr size_t kWindow = 64;
using Mask = uint64_t;

// An update in a lane: first the hasher's buffered block, once topped up
// to a whole block, then the whole blocks of the update, read in place; the
// bytes past them are buffered when it ends.
struct UpdateLane {
    size_t item;  // index in the window
    quilo_hasher *h;
    size_t filled;  // bytes the hasher had buffered before the update
    const uint8_t *next;
    size_t blocks;
    const uint8_t *body;  // the whole blocks after the buffered one
    size_t body_blocks;
};

class ManyUpdates {
public:
    ManyUpdates(quilo_hasher *const *hashers, const void *const *data, const size_t *lens)
        : hashers_(hashers), data_(data), lens_(lens) {}

    // Updates base .. base + n - 1 (n <= kWindow).
    void window(size_t base, size_t n) {
        n_ = n;
        done_ = 0;
        // Each entry is read once: the schedule and the copies then agree
        // even if a hasher overlaps the arrays.
        for (size_t i = 0; i < n; ++i) {
            hasher_[i] = hashers_[base + i];
            bytes_[i] = static_cast<const uint8_t *>(data_[base + i]);
            len_[i] = lens_[base + i];
        }
        Mask lockstep = 0;
        for (size_t i = 0; i < n; ++i) {
            // Empty updates are done from the start, so they cannot hold a
            // place in the order: the last non-empty one is waited for.
            after_[i] = i;  // none
            for (size_t j = i; j-- > 0;) {
                if (hasher_[j] == hasher_[i] && len_[j] != 0) {
                    after_[i] = j;
                    break;
                }
            }
            if (len_[i] == 0) {
                done_ |= Mask{1} << i;
            } else {
                lockstep |= Mask{1} << i;
            }
        }
        // Each group of hashers on one engine with one rate runs in lanes.
        while (lockstep != 0) {
            size_t lowest = 0;
            while ((lockstep >> lowest & 1) == 0) {
                ++lowest;
            }
            const Fields first = read_fields(hasher_[lowest]);
            Mask group = 0;
            for (size_t i = 0; i < n; ++i) {
                const Fields f = read_fields(hasher_[i]);
                if ((lockstep >> i & 1) && f.engine == first.engine && f.hashbitlen == first.hashbitlen) {
                    group |= Mask{1} << i;
                }
            }
            lockstep &= ~group;
            run_group(group, static_cast<EngineId>(first.engine), rate_bytes(first.hashbitlen));
        }
    }

private:
    // The first update of `group` not yet started whose hasher has no
    // earlier update still unfinished, or n_ if none is ready. (A plain
    // loop: a count of trailing zeros is a call into libgcc on targets
    // without the instruction, rv64gc among them, and libquilo links the C
    // library only.)
    size_t ready(Mask group) const {
        for (size_t i = 0; i < n_; ++i) {
            if ((group >> i & 1) && (after_[i] == i || (done_ >> after_[i] & 1))) {
                return i;
            }
        }
        return n_;
    }

    // Tops up the hasher's buffered block from the update; true when there
    // are blocks to absorb, false when the update ended in the buffer.
    bool start(UpdateLane &l, size_t i, size_t rate) {
        quilo_hasher *h = hasher_[i];
        const uint8_t *p = bytes_[i];
        size_t n = len_[i];
        uint8_t *block = block_of(h);
        const size_t filled = read_fields(h).block_bits / 8;
        l.item = i;
        l.h = h;
        l.filled = filled;
        if (n < rate - filled) {  // filled + n could wrap
            memcpy(block + filled, p, n);
            write_block_bits(h, static_cast<uint32_t>(8 * (filled + n)));
            done_ |= Mask{1} << i;
            return false;
        }
        if (filled > 0) {
            memcpy(block + filled, p, rate - filled);
            p += rate - filled;
            n -= rate - filled;
        }
        l.body = p;
        l.body_blocks = n / rate;
        if (filled > 0) {
            l.next = block;
            l.blocks = 1;
        } else {
            l.next = l.body;
            l.blocks = l.body_blocks;
            l.body_blocks = 0;
        }
        return true;
    }

    // After its blocks: the buffered block's turn is over, then the body's;
    // once both are, the rest of the update goes to the buffer.
    bool refill(UpdateLane &l, size_t rate) {
        if (l.blocks > 0) {
            return true;
        }
        if (l.body_blocks > 0) {
            l.next = l.body;
            l.blocks = l.body_blocks;
            l.body_blocks = 0;
            return true;
        }
        const uint8_t *p = bytes_[l.item];
        const size_t n = len_[l.item];
        const size_t used = l.filled > 0 ? rate - l.filled : 0;
        const size_t left = (n - used) % rate;
        memcpy(block_of(l.h), p + n - left, left);
        write_block_bits(l.h, static_cast<uint32_t>(8 * left));
        done_ |= Mask{1} << l.item;
        return false;
    }

    void run_group(Mask group, EngineId id, size_t rate) {
        const LaneEngine &many = lanes_of(id);
        const size_t most = many.lanes < kMaxLanes ? many.lanes : kMaxLanes;
        UpdateLane lanes[kMaxLanes];
        UpdateLane *busy[kMaxLanes];
        size_t active = 0;
        for (;;) {
            // Fill the free lanes with updates that may start.
            while (active < most) {
                const size_t i = ready(group);
                if (i == n_) {
                    break;
                }
                group &= ~(Mask{1} << i);
                UpdateLane &l = *free_lane(lanes, busy, active);
                if (start(l, i, rate)) {
                    busy[active++] = &l;
                }
            }
            if (active == 0) {
                break;  // every update of the group is done
            }
            active = step_lanes(
                many, busy, active, rate, [](UpdateLane &l) { return state_of(l.h); },
                [this, rate](UpdateLane &l) { return refill(l, rate); });
        }
    }

    // A lane of `lanes` that no busy entry points at.
    static UpdateLane *free_lane(UpdateLane *lanes, UpdateLane *const *busy, size_t active) {
        for (size_t k = 0;; ++k) {
            bool used = false;
            for (size_t b = 0; b < active; ++b) {
                used = used || busy[b] == &lanes[k];
            }
            if (!used) {
                return &lanes[k];
            }
        }
    }

    quilo_hasher *const *hashers_;
    const void *const *data_;
    const size_t *lens_;
    size_t n_ = 0;
    Mask done_ = 0;
    quilo_hasher *hasher_[kWindow];  // the window's entries of the three arrays
    const uint8_t *bytes_[kWindow];
    size_t len_[kWindow];
    size_t after_[kWindow];  // the window's earlier update of the same hasher, or itself
};

}  // namespace

}  // namespace quilo

// The exports.

int32_t quilo_hash_many(int32_t hashbitlen, size_t count, const void *const *data, const size_t *lens,
                        uint8_t *digests) {
    return quilo::hash_many_on(quilo::active_engine(), hashbitlen, count, data, lens, digests);
}

int32_t quilo_hasher_update_many(quilo_hasher *const *hashers, size_t count, const void *const *data,
                                 const size_t *lens) {
    if (count > 0 && (hashers == nullptr || data == nullptr || lens == nullptr)) {
        return QUILO_ERR_NULL;
    }
    // Every update is checked before any is made, so that an error changes
    // nothing. A hasher named twice passes or fails the same way each time:
    // whole-byte updates cannot leave it inside a byte.
    for (size_t i = 0; i < count; ++i) {
        quilo::Fields f;
        const int32_t status = quilo::check_update(hashers[i], data[i], lens[i] != 0, f);
        if (status != QUILO_OK) {
            return status;
        }
    }
    quilo::ManyUpdates updates(hashers, data, lens);
    for (size_t base = 0; base < count; base += quilo::kWindow) {
        updates.window(base, count - base < quilo::kWindow ? count - base : quilo::kWindow);
    }
    return QUILO_OK;
}
