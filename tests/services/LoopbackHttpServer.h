#pragma once

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>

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
    };

    explicit LoopbackHttpServer (Reply replyToSend)
        : juce::Thread ("LoopbackHttpServer"), reply (std::move (replyToSend))
    {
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

    bool isListening() const { return port > 0; }
    juce::String baseUrl() const { return "http://127.0.0.1:" + juce::String (port); }
    int requestCount() const { return requests.load(); }

    juce::String lastRequestLine() const
    {
        const juce::ScopedLock sl (lock);
        return requestLine;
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

    void serve (juce::StreamingSocket& client)
    {
        juce::MemoryOutputStream received;
        char buffer[1024];

        for (int reads = 0; reads < 64 && ! threadShouldExit(); ++reads)
        {
            if (client.waitUntilReady (true, 1000) != 1)
                break;
            const int n = client.read (buffer, (int) sizeof (buffer), false);
            if (n <= 0)
                break;
            received.write (buffer, (size_t) n);
            if (received.toString().contains ("\r\n\r\n"))
                break;
        }

        {
            const juce::ScopedLock sl (lock);
            requestLine = received.toString().upToFirstOccurrenceOf ("\r\n", false, false);
        }
        ++requests;

        const auto bodyBytes = reply.body.toStdString();
        juce::String head;
        head << "HTTP/1.1 " << reply.status << (reply.status == 200 ? " OK" : " Failed") << "\r\n"
             << "Content-Type: text/xml\r\n"
             << "Content-Length: " << (int) bodyBytes.size() << "\r\n"
             << "Connection: close\r\n\r\n";
        client.write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());

        const int pieces = reply.bodySpreadMs > 0 ? 10 : 1;
        const size_t pieceSize = (bodyBytes.size() + (size_t) pieces - 1) / (size_t) pieces;

        for (size_t sent = 0; sent < bodyBytes.size() && ! threadShouldExit(); sent += pieceSize)
        {
            if (reply.bodySpreadMs > 0)
                wait (reply.bodySpreadMs / pieces);
            const auto n = juce::jmin (pieceSize, bodyBytes.size() - sent);
            if (client.write (bodyBytes.data() + sent, (int) n) != (int) n)
                break;
        }

        client.close();
    }

    Reply reply;
    juce::StreamingSocket listener;
    int port = 0;
    std::atomic<int> requests { 0 };
    juce::CriticalSection lock;
    juce::String requestLine;
};
