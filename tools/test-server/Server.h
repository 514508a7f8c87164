#pragma once

#include "Faults.h"
#include "Library.h"
#include "Options.h"
#include "Stats.h"

#include <memory>
#include <mutex>
#include <random>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
}

namespace testserver {

// The HTTP(S) server on 127.0.0.1: the music operations under /rest/ and the control endpoints
// under /control/. Requests run on the HTTP library's worker threads; the library is read-only,
// the fault switches and statistics lock themselves.
class Server {
public:
    Server(Library library, const Options& options);
    ~Server();

    // Binds the port (127.0.0.1 only) and returns the base address. Throws platform::Failure
    // (Network) when the port can't be bound, (General) when HTTPS can't be set up.
    std::string Bind();
    // Serves until Stop(); returns false when serving failed.
    bool Listen();
    // Ends every delay and stall and stops serving. Any thread.
    void Stop();

private:
    void Route();
    void HandleOperation(
        Operation operation, const httplib::Request& request, httplib::Response& response);
    void HandleControl(
        const std::string& action, const httplib::Request& request, httplib::Response& response);
    void SendXml(Operation operation, std::string body, const FaultSwitches& switches,
        httplib::Response& response);
    void SendStream(const Song& song, const std::string& range, const FaultSwitches& switches,
        httplib::Response& response);
    void SendCover(const Cover& cover, const FaultSwitches& switches, httplib::Response& response);
    std::string RandomSongs(const httplib::Request& request, const FaultSwitches& switches);

    Library library;
    Options options;
    Faults faults;
    Stats stats;
    std::unique_ptr<httplib::Server> http;
    int port = 0;
    std::string certificatePem; // the HTTPS certificate, empty for HTTP
    std::mutex randomMutex;
    std::mt19937_64 random; // guarded by randomMutex
};

} // namespace testserver
