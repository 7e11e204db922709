#pragma once

#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A stand-in for the server's socket between the program's connections and a test cluster: it
// passes everything on both ways and counts the requests the clients send (a simple query, or
// the sync that ends a request of the extended protocol). Armed, it cuts every connection at
// the nth request from then on, the way a server that stops or a network that goes away does.
// Stopped, it refuses new connections as well, like a server that is not running.
class ServerRelay {
public:
    // serverFolder holds the server's socket (port 5432).
    explicit ServerRelay(const QString& serverFolder);
    ~ServerRelay();
    ServerRelay(const ServerRelay&) = delete;
    ServerRelay& operator=(const ServerRelay&) = delete;

    // The folder of the relay's socket: the host to connect to instead of the server's.
    QString folder() const { return m_dir.path(); }

    enum class Cut {
        AfterSending,  // the nth request reaches the server, its answer never comes back
        BeforeSending, // the nth request never reaches the server
    };
    // Counts requests from zero again and cuts at the nth (never when nth is 0).
    void arm(int nth, Cut how);
    // Cuts no more (the counts stay).
    void disarm() { m_nth = 0; }
    // The requests counted since arm.
    int requests() const { return m_requests; }
    // Whether the connections were cut since arm.
    bool didCut() const { return m_didCut; }

    // Cuts every connection now and refuses new ones until start.
    void stop();
    void start();

private:
    void run();
    void setState(bool down);

    QTemporaryDir m_dir;
    QString m_server;
    std::atomic<int> m_nth{0};
    std::atomic<int> m_requests{0};
    std::atomic<bool> m_didCut{false};
    std::atomic<Cut> m_how{Cut::AfterSending};
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_wantDown = false;
    bool m_down = false;
    bool m_quit = false;
    std::thread m_thread;
};
