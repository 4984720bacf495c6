#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <string>

/** A tiny HTTP server on 127.0.0.1 for the tests of the web requests: it answers every
    request with one fixed reply. Its loops are bounded and it ends by itself after a
    minute without a connection, so a test that forgets it cannot hang. */
class LoopbackHttpServer : private juce::Thread
{
public:
    struct Reply
    {
        int status = 200;
        juce::String body;
        /** When above 0, the headers go out at once and the body in ten pieces spread
            over this time, as from a slow server. */
        int bodySpreadMs = 0;
        /** When above 0, the whole reply, headers included, trickles out at this many
            bytes a second (in twentieths of it), as from a server that holds a request. */
        int trickleBytesPerSecond = 0;
    };

    explicit LoopbackHttpServer (Reply replyToSend)
        : juce::Thread ("LoopbackHttpServer"), reply (std::move (replyToSend))
    {
        // A client that gives up mid-reply closes its end; writing on must fail, not end
        // the test program.
        std::signal (SIGPIPE, SIG_IGN);

        if (listener.createListener (0, "127.0.0.1"))
            port = listener.getBoundPort();
        startThread();
    }

    ~LoopbackHttpServer() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (10000);
    }

    /** Answers each request by what it asks (request line and body) instead of the one
        fixed reply; set before the first request arrives. */
    void setResponder (std::function<Reply (const juce::String& requestLine, const juce::String& body)> r)
    {
        const juce::ScopedLock sl (lock);
        responder = std::move (r);
    }

    bool isListening() const { return port > 0; }
    juce::String baseUrl() const { return "http://127.0.0.1:" + juce::String (port); }
    int requestCount() const { return requests.load(); }
    /** Replies sent to their last byte (a client that gave up ends one early). */
    int completedReplies() const { return completed.load(); }

    juce::String lastRequestLine() const
    {
        const juce::ScopedLock sl (lock);
        return requestLine;
    }

    /** The whole last request: request line, headers, blank line and body. */
    juce::String lastRequest() const
    {
        const juce::ScopedLock sl (lock);
        return request;
    }

    /** The body of the last request (as its Content-Length gives it). */
    juce::String lastRequestBody() const
    {
        const juce::ScopedLock sl (lock);
        return request.fromFirstOccurrenceOf ("\r\n\r\n", false, false);
    }

    /** A loopback port that nothing listens on: bound, then closed at once. */
    static int closedPort()
    {
        juce::StreamingSocket s;
        s.createListener (0, "127.0.0.1");
        const int p = s.getBoundPort();
        s.close();
        return p;
    }

    /** Runs the message loop until the condition holds or the bound passes. */
    static bool pumpUntil (const std::function<bool()>& condition, int boundMs = 10000)
    {
        for (int waited = 0; waited < boundMs; waited += 10)
        {
            if (condition())
                return true;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        }
        return condition();
    }

private:
    void run() override
    {
        for (int idlePolls = 0; idlePolls < 600 && ! threadShouldExit();)
        {
            if (listener.waitUntilReady (true, 100) != 1)
            {
                ++idlePolls;
                continue;
            }

            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client != nullptr)
                serve (*client);
            idlePolls = 0;
        }
    }

    /** Writes every byte: reading the request left the socket non-blocking, so a write
        takes only what fits in the socket's buffer (a body of more than about 128 KB was
        cut off). A client that stops reading or goes away ends it. */
    bool writeAll (juce::StreamingSocket& client, const char* data, size_t size)
    {
        for (size_t sent = 0; sent < size && ! threadShouldExit();)
        {
            const int n = client.write (data + sent, (int) juce::jmin (size - sent, (size_t) 65536));
            if (n > 0)
                sent += (size_t) n;
            else if (client.waitUntilReady (false, 5000) != 1 || client.write (data + sent, 1) != 1)
                return false;
            else
                sent += 1;
        }
        return true;
    }

    void serve (juce::StreamingSocket& client)
    {
        juce::MemoryOutputStream received;
        char buffer[1024];

        // Headers first, then as many body bytes as the request announces (bounded).
        for (int reads = 0; reads < 4096 && ! threadShouldExit(); ++reads)
        {
            const auto text = received.toString();
            const auto headerEnd = text.indexOf ("\r\n\r\n");

            if (headerEnd >= 0)
            {
                const auto headers = text.substring (0, headerEnd);
                int length = 0;

                for (auto& line : juce::StringArray::fromLines (headers))
                    if (line.startsWithIgnoreCase ("Content-Length:"))
                        length = line.fromFirstOccurrenceOf (":", false, false).trim().getIntValue();

                if ((int) received.getDataSize() >= (int) text.substring (0, headerEnd + 4).getNumBytesAsUTF8() + length)
                    break;
            }

            if (client.waitUntilReady (true, 1000) != 1)
                break;
            const int n = client.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                break;
            received.write (buffer, (size_t) n);
        }

        {
            const juce::ScopedLock sl (lock);
            request = received.toString();
            requestLine = request.upToFirstOccurrenceOf ("\r\n", false, false);
        }
        auto reply = this->reply;
        {
            const juce::ScopedLock sl (lock);
            if (responder)
                reply = responder (requestLine, request.fromFirstOccurrenceOf ("\r\n\r\n", false, false));
        }
        ++requests;

        const auto bodyBytes = reply.body.toStdString();

        if (reply.trickleBytesPerSecond > 0)
        {
            const auto all = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                             + std::to_string (bodyBytes.size()) + "\r\nConnection: close\r\n\r\n" + bodyBytes;
            const size_t piece = (size_t) juce::jmax (1, reply.trickleBytesPerSecond / 20);
            size_t sent = 0;

            for (; sent < all.size() && ! threadShouldExit(); sent += piece)
            {
                const auto n = juce::jmin (piece, all.size() - sent);
                if (client.write (all.data() + sent, (int) n) != (int) n)
                    break;
                wait (50);
            }

            if (sent >= all.size())
                ++completed;
            client.close();
            return;
        }

        juce::String head;
        head << "HTTP/1.1 " << reply.status << (reply.status == 200 ? " OK" : " Failed") << "\r\n"
             << "Content-Type: text/xml\r\n"
             << "Content-Length: " << (int) bodyBytes.size() << "\r\n"
             << "Connection: close\r\n\r\n";
        writeAll (client, head.toRawUTF8(), head.getNumBytesAsUTF8());

        const int pieces = reply.bodySpreadMs > 0 ? 10 : 1;
        const size_t pieceSize = (bodyBytes.size() + (size_t) pieces - 1) / (size_t) pieces;

        for (size_t sent = 0; sent < bodyBytes.size() && ! threadShouldExit(); sent += pieceSize)
        {
            if (reply.bodySpreadMs > 0)
                wait (reply.bodySpreadMs / pieces);
            const auto n = juce::jmin (pieceSize, bodyBytes.size() - sent);
            if (! writeAll (client, bodyBytes.data() + sent, n))
                break;
        }

        ++completed;
        client.close();
    }

    Reply reply;
    std::function<Reply (const juce::String&, const juce::String&)> responder;
    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<int> requests { 0 }, completed { 0 };
    juce::CriticalSection lock;
    juce::String requestLine, request;
};
