// The heap after Allocator::Tune: a page buffer of the PDF writer comes from the heap and stays
// there once given back, instead of going to the system and being fetched again.
#include "platform/Allocator.h"

#include <QTest>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

class TestAllocator : public QObject {
    Q_OBJECT
private slots:
    void pageBuffersStayInTheHeap();
};

void TestAllocator::pageBuffersStayInTheHeap()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's allocator stands in for glibc's and has no such thresholds");
#elif defined(__GLIBC__)
    QVERIFY(Allocator::Tune());
    for (int page = 0; page < 3; ++page) {
        const size_t size = 10u * 1024 * 1024;
        void *buffer = std::malloc(size);
        QVERIFY(buffer);
        static_cast<char *>(buffer)[size - 1] = 1;
        QCOMPARE(mallinfo2().hblks, size_t(0)); // not a block of its own from the system
        std::free(buffer);
        // The freed space is kept at the heap's top for the next page.
        QVERIFY2(mallinfo2().keepcost >= size, qPrintable(QString::number(mallinfo2().keepcost)));
    }
#else
    QVERIFY(!Allocator::Tune());
#endif
}

QTEST_GUILESS_MAIN(TestAllocator)
#include "tst_allocator.moc"
