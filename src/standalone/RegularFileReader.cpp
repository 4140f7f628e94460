/*
 * Checks what kind of thing a path names and reads regular files whole, within a size limit. The
 * read checks the path first, then the opened file, and hands over the contents only when exactly
 * the reported size could be read. The POSIX branch asks stat directly; the other relies on the
 * framework's file classes.
 */
#include "standalone/RegularFileReader.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define TESSIVOX_POSIX_FILES 1
#else
#define TESSIVOX_POSIX_FILES 0
#endif

#if TESSIVOX_POSIX_FILES
namespace
{
// Closes the descriptor whichever way the read ends.
struct Descriptor
{
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int fd;
};

// Reads up to size bytes; the count read, or -1 on an error.
juce::int64 readFully(int fd, char* destination, juce::int64 size)
{
    // A read may deliver less than asked, so it repeats until size is reached or the file ends. A
    // result below size therefore means the end came early.
    juce::int64 done = 0;
    while (done < size)
    {
        const auto n = ::read(fd, destination + done, static_cast<size_t>(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}
} // namespace

bool isRegularFile(const juce::File& file)
{
    struct stat info;
    // An empty path is refused before stat, and a failing stat counts as no.
    return file != juce::File() && ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isFolder(const juce::File& file)
{
    struct stat info;
    return file != juce::File() && ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool readWholeRegularFile(const juce::File& file, juce::MemoryBlock& data, juce::int64 maxBytes)
{
    // Checked before opening, because opening a device can already have effects.
    if (!isRegularFile(file))
        return false;
    // Non-blocking, in case a FIFO took the file's place since the check; the
    // descriptor's own type is what counts.
    Descriptor in(::open(file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;
    if (in.fd < 0 || ::fstat(in.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // The limit is tested before the allocation, so an oversized file costs no memory.
    const juce::int64 size = info.st_size;
    if (size < 0 || size > maxBytes)
        return false;

    // Read into a block of its own, so data keeps its old contents on every failure.
    juce::MemoryBlock contents(static_cast<size_t>(size));
    if (readFully(in.fd, static_cast<char*>(contents.getData()), size) != size)
        return false; // shrank, or unreadable
    // One byte past the reported size must find the end. A file that reports 0 bytes but yields
    // one fails here.
    char extra = 0;
    if (readFully(in.fd, &extra, 1) != 0)
        return false; // grew, or claims a size its contents do not have
    data = std::move(contents);
    return true;
}

#else

bool isRegularFile(const juce::File& file)
{
    return file != juce::File() && file.existsAsFile();
}

bool isFolder(const juce::File& file) { return file != juce::File() && file.isDirectory(); }

bool readWholeRegularFile(const juce::File& file, juce::MemoryBlock& data, juce::int64 maxBytes)
{
    if (!isRegularFile(file))
        return false;
    juce::FileInputStream in(file);
    if (!in.openedOk())
        return false;
    const auto size = in.getTotalLength();
    if (size < 0 || size > maxBytes)
        return false;
    juce::MemoryBlock contents(static_cast<size_t>(size));
    // An empty file skips the read and goes straight to the check for extra bytes.
    if (size > 0 && in.read(contents.getData(), static_cast<int>(size)) != static_cast<int>(size))
        return false;
    char extra = 0;
    if (in.read(&extra, 1) != 0)
        return false;
    data = std::move(contents);
    return true;
}

#endif
