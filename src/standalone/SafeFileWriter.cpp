/*
 * Replaces a file's contents by writing a temporary file beside it and renaming that over the
 * target, so a failed write leaves the old contents in place. The target is checked first, then
 * the data is written, flushed and measured, and only then renamed. Each failure comes back as a
 * Result with its reason.
 */
#include "standalone/SafeFileWriter.h"

#include "standalone/RegularFileReader.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define TESSIVOX_POSIX_FILES 1
#else
#define TESSIVOX_POSIX_FILES 0
#endif

namespace
{
juce::Result checkTarget(const juce::File& target)
{
    // A target that does not exist yet passes all three checks and is created by the rename.
    if (target == juce::File())
        return juce::Result::fail("no file was named");
    if (isFolder(target))
        return juce::Result::fail("it is a folder");
    // Renaming over a FIFO or a device would replace it; writing into it
    // would not make a file.
    if (target.exists() && ! isRegularFile(target))
        return juce::Result::fail("it is not a regular file");
    return juce::Result::ok();
}

juce::File temporarySibling(const juce::File& target, int attempt)
{
    // In the target's own folder, because a rename cannot cross file systems. The random part and
    // the attempt number keep names from colliding.
    return target.getSiblingFile("." + target.getFileName() + ".saving-"
                                 + juce::String::toHexString(juce::Random::getSystemRandom().nextInt()) + "-"
                                 + juce::String(attempt));
}

juce::String sizeMismatch(juce::int64 written, size_t size)
{
    return "only " + juce::String(written) + " of " + juce::String(static_cast<juce::int64>(size))
           + " bytes reached the disk";
}
} // namespace

#if TESSIVOX_POSIX_FILES
namespace
{
juce::Result errnoResult(const char* what)
{
    // Must run right after the failing call, before another one changes errno.
    return juce::Result::fail(juce::String(what) + ": " + juce::String(std::strerror(errno)));
}

juce::Result writeAll(int fd, const char* bytes, size_t size)
{
    size_t done = 0;
    // A write may take only part of the data, so the rest is offered again from where it stopped.
    while (done < size)
    {
        const auto n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errnoResult("writing failed");
        if (n == 0)
            return juce::Result::fail(sizeMismatch(static_cast<juce::int64>(done), size));
        done += static_cast<size_t>(n);
    }
    return juce::Result::ok();
}

juce::Result writeFlushAndCheck(int fd, const void* data, size_t size)
{
    auto result = writeAll(fd, static_cast<const char*>(data), size);
    if (result.failed())
        return result;
    // Flushed before the rename, so the target's name is not given to data that is still only in
    // memory.
    if (::fsync(fd) != 0)
        return errnoResult("flushing failed");
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return errnoResult("checking failed");
    if (info.st_size != static_cast<off_t>(size))
        return juce::Result::fail(sizeMismatch(info.st_size, size));
    return juce::Result::ok();
}
} // namespace

juce::Result replaceFileContents(const juce::File& target, const void* data, size_t size)
{
    const auto checked = checkTarget(target);
    if (checked.failed())
        return checked;

    struct stat old;
    const bool hadTarget = ::stat(target.getFullPathName().toRawUTF8(), &old) == 0;
    juce::File temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt)
    {
        temporary = temporarySibling(target, attempt);
        // O_EXCL refuses an existing name instead of overwriting it; only that clash leads to
        // another attempt, up to 16.
        fd = ::open(temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return errnoResult("no file could be made in its folder");

    auto result = writeFlushAndCheck(fd, data, size);
    // The new file takes over the old one's permission bits; the mask strips the file type from
    // st_mode. A new target keeps the mode that open gave it.
    if (result.wasOk() && hadTarget)
        ::fchmod(fd, old.st_mode & 07777);
    // Closed even after a failure, but an earlier error is kept as the one reported.
    if (::close(fd) != 0 && result.wasOk())
        result = errnoResult("closing failed");
    // The rename swaps the file in one step: whoever opens the target gets the old contents or the
    // new, not a mixture.
    if (result.wasOk() && ::rename(temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) != 0)
        result = errnoResult("renaming failed");
    if (result.failed())
        ::unlink(temporary.getFullPathName().toRawUTF8());
    return result;
}

#else

juce::Result replaceFileContents(const juce::File& target, const void* data, size_t size)
{
    const auto checked = checkTarget(target);
    if (checked.failed())
        return checked;
    // Deletes its file when it goes out of scope, which cleans up on the early returns below.
    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (! out.openedOk())
            return juce::Result::fail("no file could be made in its folder: " + out.getStatus().getErrorMessage());
        const bool written = out.write(data, size);
        out.flush();
        if (! written || out.getStatus().failed())
            return juce::Result::fail("writing failed: " + out.getStatus().getErrorMessage());
    }
    // The inner scope has closed the stream by now, so the size is final and no open handle
    // hinders the replacement.
    if (temporary.getFile().getSize() != static_cast<juce::int64>(size))
        return juce::Result::fail(sizeMismatch(temporary.getFile().getSize(), size));
    if (! temporary.overwriteTargetFileWithTemporary())
        return juce::Result::fail("renaming failed");
    return juce::Result::ok();
}

#endif
