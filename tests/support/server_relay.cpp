/*
 * Relays clients from a Unix socket in its own folder to the server's socket in another folder,
 * using one background thread. Tests call stop() and start() to make the server seem to go down or
 * come up, and arm() to cut every connection at the nth request. setState() writes to a wake pipe
 * and waits on m_changed until run() has applied the change under m_mutex. run() polls the pipe,
 * the listener and every client/server pair; it passes server bytes straight through but holds
 * client bytes until a whole message has arrived, so that requests can be counted.
 */
#include "support/server_relay.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Both folders use the same socket name, so a client given the relay's folder addresses the relay
// exactly as it would the server.
const char kSocketName[] = ".s.PGSQL.5432";

// Throws unless the path fits sun_path with room for the terminating zero that a{} leaves there.
sockaddr_un addressOf(const QString& folder) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(QString::fromLatin1(kSocketName)));
    if (path.size() >= qsizetype(sizeof a.sun_path))
        throw std::runtime_error("socket path too long: " + path.toStdString());
    std::memcpy(a.sun_path, path.constData(), size_t(path.size()));
    return a;
}

// Passes size bytes on. A peer that stops reading (a client parked in the test's own thread while
// it asks the relay to stop) must not hold the relay up: it waits for room a little at a time and
// gives up, false, as soon as giveUp says so.
bool sendAll(int fd, const char* data, size_t size, const std::function<bool()>& giveUp) {
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of a signal; MSG_DONTWAIT makes a
        // full buffer return EAGAIN instead of blocking.
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (giveUp())
                return false;
            pollfd room{fd, POLLOUT, 0};
            ::poll(&room, 1, 50);
            continue;
        }
        // A zero-length send or any other error makes the caller close the pair.
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The caller must make sure four bytes exist from at.
quint32 bigEndian32(const std::string& b, size_t at) {
    return (quint32(quint8(b[at])) << 24) | (quint32(quint8(b[at + 1])) << 16) |
           (quint32(quint8(b[at + 2])) << 8) | quint32(quint8(b[at + 3]));
}

// One client's connection and the relay's connection to the server for it.
struct Pair {
    int client = -1;
    int server = -1;
    std::string pending;  // the client's bytes not yet passed on (an incomplete message)
    bool started = false; // the startup message (which has no type byte) has passed
};

// A client of -1 is what run() later uses to drop the pair.
void closePair(Pair& p) {
    ::close(p.client);
    ::close(p.server);
    p.client = p.server = -1;
}

} // namespace

// The read end is non-blocking, so the drain loop in run() stops once the pipe is empty; the
// thread starts last, once everything it uses is ready.
ServerRelay::ServerRelay(const QString& serverFolder) : m_server(serverFolder) {
    if (!m_dir.isValid() || ::pipe(m_wake) != 0)
        throw std::runtime_error("relay: no folder or pipe");
    ::fcntl(m_wake[0], F_SETFL, O_NONBLOCK);
    m_thread = std::thread([this] { run(); });
}

// m_quit is set under the lock before the wake byte is written, so run() sees it on waking; the
// pipe is closed only after the thread has ended.
ServerRelay::~ServerRelay() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
    }
    const char c = 'q';
    (void)!::write(m_wake[1], &c, 1);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// Resets the request count, so the nth request from now is the one that gets cut.
void ServerRelay::arm(int nth, Cut how) {
    m_how = how;
    m_requests = 0;
    m_didCut = false;
    m_nth = nth;
}

void ServerRelay::stop() {
    setState(true);
}

void ServerRelay::start() {
    setState(false);
}

// Blocks until run() has made m_down match, for example until the listener is gone after stop().
void ServerRelay::setState(bool down) {
    std::unique_lock lock(m_mutex);
    m_wantDown = down;
    const char c = 's';
    (void)!::write(m_wake[1], &c, 1);
    m_changed.wait(lock, [&] { return m_down == down; });
}

void ServerRelay::run() {
    const sockaddr_un own = addressOf(folder());
    const sockaddr_un server = addressOf(m_server);
    int listener = -1;
    std::vector<Pair> pairs;
    const auto listen = [&] {
        ::unlink(own.sun_path);
        listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::bind(listener, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0 ||
            ::listen(listener, 16) != 0)
            throw std::runtime_error(std::string("relay: cannot listen: ") + std::strerror(errno));
    };
    const auto cutAll = [&] {
        for (Pair& p : pairs)
            closePair(p);
        pairs.clear();
    };
    // A stop, a start or the end asked for meanwhile: what is being passed on is cut anyway.
    const std::function<bool()> giveUp = [&] {
        std::lock_guard lock(m_mutex);
        return m_quit || m_wantDown != m_down;
    };
    listen();
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_quit)
                break;
            // Stopping removes the listener and its file and closes every pair; starting listens
            // again.
            if (m_wantDown != m_down) {
                if (m_wantDown) {
                    // A stopped server: its socket is gone and every session with it.
                    ::close(listener);
                    listener = -1;
                    ::unlink(own.sun_path);
                    cutAll();
                } else {
                    listen();
                }
                m_down = m_wantDown;
                m_changed.notify_all();
            }
        }
        // Layout: index 0 is the wake pipe, index 1 is the listener while it exists, then client
        // and server for each pair from firstPair on.
        std::vector<pollfd> fds;
        fds.push_back({m_wake[0], POLLIN, 0});
        if (listener >= 0)
            fds.push_back({listener, POLLIN, 0});
        const size_t firstPair = fds.size();
        for (const Pair& p : pairs) {
            fds.push_back({p.client, POLLIN, 0});
            fds.push_back({p.server, POLLIN, 0});
        }
        // The one-second limit makes the loop recheck its state even without a wake byte; a failed
        // poll simply goes round again.
        if (::poll(fds.data(), fds.size(), 1000) < 0)
            continue;
        // Empties the pipe so the same bytes do not wake the next poll.
        if (fds[0].revents) {
            char drain[64];
            while (::read(m_wake[0], drain, sizeof drain) > 0) {
            }
        }
        bool cut = false;
        const size_t polled = pairs.size();
        for (size_t i = 0; i < polled && !cut; ++i) {
            Pair& p = pairs[i];
            const short fromClient = fds[firstPair + 2 * i].revents;
            const short fromServer = fds[firstPair + 2 * i + 1].revents;
            char buffer[65536];
            // Server bytes are passed on as they arrive, with no need for whole messages.
            if (fromServer) {
                const ssize_t n = ::recv(p.server, buffer, sizeof buffer, 0);
                if (n <= 0 || !sendAll(p.client, buffer, size_t(n), giveUp)) {
                    closePair(p);
                    continue;
                }
            }
            if (!fromClient)
                continue;
            const ssize_t n = ::recv(p.client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                closePair(p);
                continue;
            }
            p.pending.append(buffer, size_t(n));
            // Passes on the complete messages, counting the requests among them.
            size_t at = 0;
            for (;;) {
                const size_t left = p.pending.size() - at;
                // Before startup, each message is a four-byte length that counts itself, followed
                // by a four-byte code; any other code, such as an encryption request, leaves
                // started false, so the next message is read the same way.
                if (!p.started) {
                    if (left < 8)
                        break;
                    const quint32 length = bigEndian32(p.pending, at);
                    if (left < length)
                        break;
                    // A request for encryption comes before the startup message proper.
                    p.started = bigEndian32(p.pending, at + 4) == 196608; // protocol 3.0
                    at += length;
                    continue;
                }
                if (left < 5)
                    break;
                // Past startup, a message is one type byte plus a length that counts itself but
                // not the type byte, hence the 1.
                const size_t length = 1 + bigEndian32(p.pending, at + 1);
                if (left < length)
                    break;
                const char type = p.pending[at];
                // Only simple queries (Q) and syncs (S) are counted; other message types pass
                // through uncounted.
                if (type == 'Q' || type == 'S') {
                    const int request = ++m_requests;
                    if (request == m_nth) {
                        // With nth 2, the second counted message is cut: AfterSending passes on
                        // everything up to and including it, and otherwise only what came before
                        // it.
                        if (m_how == Cut::AfterSending)
                            at += length;
                        sendAll(p.server, p.pending.data(), at, giveUp);
                        cut = true;
                        break;
                    }
                }
                at += length;
            }
            if (cut)
                break;
            // Passes on the whole messages and keeps any incomplete tail for the next read.
            if (at > 0 && !sendAll(p.server, p.pending.data(), at, giveUp))
                closePair(p);
            else
                p.pending.erase(0, at);
        }
        if (cut) {
            // Set before closing, so a test that sees its connection drop already finds the flag
            // set.
            m_didCut = true; // before the client can see the cut
            cutAll();
        }
        std::erase_if(pairs, [](const Pair& p) { return p.client < 0; });
        // fds[1] is the listener only while it exists, which the listener check ensures.
        if (!cut && listener >= 0 && fds[1].revents & POLLIN) {
            Pair p;
            p.client = ::accept(listener, nullptr, nullptr);
            // Each client gets its own connection to the server; if that fails, the client is
            // closed at once, as a stopped server would close it.
            p.server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            if (p.client >= 0 &&
                ::connect(p.server, reinterpret_cast<const sockaddr*>(&server), sizeof server) == 0)
                pairs.push_back(std::move(p));
            else
                closePair(p);
        }
    }
    // On quit, every connection and the socket file are removed.
    cutAll();
    if (listener >= 0)
        ::close(listener);
    ::unlink(own.sun_path);
}
