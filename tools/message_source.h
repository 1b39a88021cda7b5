// The bytes of one input, held as a mapping so that a whole message can be
// handed to CryptHash in one call without copying it.
#ifndef QUILOSUM_MESSAGE_SOURCE_H
#define QUILOSUM_MESSAGE_SOURCE_H

#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>

#include <string>

namespace quilosum {

class MessageSource {
public:
    MessageSource() = default;
    ~MessageSource();
    MessageSource(const MessageSource &) = delete;
    MessageSource &operator=(const MessageSource &) = delete;

    // Opens `name` ("-" is standard input). A regular file is mapped as it
    // is. Standard input and other streams are read in large chunks into
    // memory; once a stream outgrows a quarter of the physical memory it is
    // spooled to an unlinked temporary file, which is then mapped, so a
    // stream larger than memory can still be hashed in one call.
    // On failure returns false with `error` holding the reason.
    bool open(const std::string &name, std::string &error);

    const uint8_t *data() const { return size_ == 0 ? nullptr : data_; }
    uint64_t size() const { return size_; }
    // After a failed open: the file does not exist.
    bool missing() const { return missing_; }

private:
    bool map_regular(int fd, const struct stat &st, bool from_position, std::string &error);
    bool read_stream(int fd, std::string &error);
    bool spool_rest(int fd, std::string &error);

    uint8_t *map_ = nullptr;  // start of the mapping
    size_t map_len_ = 0;
    const uint8_t *data_ = nullptr;
    uint64_t size_ = 0;
    bool missing_ = false;
};

}  // namespace quilosum

#endif  // QUILOSUM_MESSAGE_SOURCE_H
