#pragma once

// Codecs for tests that need an open or a decode held at a chosen moment: they wrap the engine's
// own codec, so the pages are real, and stop at a gate the test opens.

#include "imaging/imagedocument.h"
#include "imaging/pagereader.h"

#include <QFileInfo>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace fixtures {

// A point codecs stop at until the test lets them through.
class Gate {
public:
    // Called by a codec: counts its arrival, then waits. Gives up after a while, so that a test
    // that never opens the gate fails instead of hanging.
    void pass()
    {
        m_arrived.release();
        if (!m_open)
            m_passes.tryAcquire(1, 20000);
    }
    // Called by the test: true once n codecs have arrived.
    bool arrivals(int n, int timeoutMs = 10000) { return m_arrived.tryAcquire(n, timeoutMs); }
    void open()
    {
        m_open = true;
        m_passes.release(1000);
    }

private:
    QSemaphore m_arrived;
    QSemaphore m_passes;
    std::atomic<bool> m_open{false};
};

// What the wrapped codecs do. Files whose name does not contain `only` (when set) are left alone.
struct CodecRules {
    QString only;
    bool holdOpen = false;   // the page outlines wait at HeldCodecs::atOpen
    bool holdDecode = false; // every decode waits at HeldCodecs::atDecode
    bool mayBlock = false;   // decodes count as blocking ones
};

// Puts the wrapped codecs in for every open while it lives, and counts what they did. On the
// way out it opens its gates and waits for every thread that may still be held at them, so
// that a failing test ends cleanly.
class HeldCodecs {
public:
    Gate atOpen;
    Gate atDecode;
    std::atomic<int> opens{0};
    std::atomic<int> decodes{0};

    explicit HeldCodecs(const CodecRules &rules)
        : m_rules(rules)
    {
        ImageDocument::setReaderFactory([this](ImageFileFormat format) -> std::unique_ptr<PageReader> {
            std::unique_ptr<PageReader> inner = ImageDocument::createReader(format);
            if (!inner)
                return nullptr;
            return std::make_unique<Reader>(std::move(inner), this);
        });
    }
    ~HeldCodecs()
    {
        atOpen.open();
        atDecode.open();
        join();
        QThreadPool::globalInstance()->waitForDone();
        ImageDocument::blockingDecodePool()->waitForDone();
        ImageDocument::setReaderFactory({});
    }
    HeldCodecs(const HeldCodecs &) = delete;
    HeldCodecs &operator=(const HeldCodecs &) = delete;

    // Runs f on a thread of its own, for a request that blocks.
    void run(std::function<void()> f) { m_threads.emplace_back(std::move(f)); }
    // Waits for the threads run() started.
    void join()
    {
        for (std::thread &t : m_threads)
            t.join();
        m_threads.clear();
    }

private:
    class Reader : public PageReader {
    public:
        Reader(std::unique_ptr<PageReader> inner, HeldCodecs *owner)
            : m_inner(std::move(inner))
            , m_owner(owner)
        {
        }

        bool open(const QString &path, QString *error) override
        {
            const CodecRules &r = m_owner->m_rules;
            m_applies = r.only.isEmpty() || QFileInfo(path).fileName().contains(r.only);
            if (m_applies) {
                ++m_owner->opens;
                if (r.holdOpen)
                    m_owner->atOpen.pass();
            }
            return m_inner->open(path, error);
        }
        const QVector<PageInfo> &pages() const override { return m_inner->pages(); }
        QImage decode(int page, QString *error) override
        {
            if (m_applies) {
                ++m_owner->decodes;
                if (m_owner->m_rules.holdDecode)
                    m_owner->atDecode.pass();
            }
            return m_inner->decode(page, error);
        }
        bool decodeMayBlock() const override
        {
            return m_applies ? m_owner->m_rules.mayBlock : m_inner->decodeMayBlock();
        }

    private:
        std::unique_ptr<PageReader> m_inner;
        HeldCodecs *m_owner;
        bool m_applies = false;
    };

    CodecRules m_rules;
    std::vector<std::thread> m_threads;
};

} // namespace fixtures
