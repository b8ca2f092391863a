/*
 * Runs one check over seven ways of using Ref, one data row per way. The row's Use value picks
 * what happens to a holder inside an inner scope, and two counters stand in for the referenced
 * objects. The counts are compared once that scope has closed, so releases made by destructors are
 * in them.
 */
#include "testmain.h"

#include "base/ref.h"

#include <QTest>

#include <utility>

namespace {
// Counts the releases it gets; a second release of one reference is the
// fault a holder must never make.
struct Counted
{
    int releases = 0;
    void release() { ++releases; }
};

enum class Use {
    ScopeEnds,
    Take,
    MoveConstruct,
    MoveAssignOverHeld,
    SelfMove,
    ResetToOther,
    Empty
};
} // namespace

// Lets QtTest keep a Use in the QVariant behind addColumn and QFETCH. The macro specializes a Qt
// template, so it must stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Use)

// Ref gives back each reference it holds exactly once, on every way a scope
// can hand it on or end.
class TestRef : public QObject
{
    Q_OBJECT

private slots:
    void releasesEachReferenceOnce_data()
    {
        QTest::addColumn<Use>("use");
        QTest::addColumn<int>("firstReleases");
        QTest::addColumn<int>("secondReleases");
        QTest::newRow("given back at the end of the scope") << Use::ScopeEnds << 1 << 0;
        QTest::newRow("taken: the new owner gives it back") << Use::Take << 0 << 0;
        QTest::newRow("moved into another holder") << Use::MoveConstruct << 1 << 0;
        // The assignment releases second, and the end of the target's scope releases first, which
        // gives 1 and 1.
        QTest::newRow("moved over a holder that held one") << Use::MoveAssignOverHeld << 1 << 1;
        QTest::newRow("moved onto itself") << Use::SelfMove << 1 << 0;
        QTest::newRow("reset to another reference") << Use::ResetToOther << 1 << 1;
        QTest::newRow("holding nothing") << Use::Empty << 0 << 0;
    }
    void releasesEachReferenceOnce()
    {
        QFETCH(Use, use);
        QFETCH(int, firstReleases);
        QFETCH(int, secondReleases);
        Counted first;
        Counted second;
        Counted *taken = nullptr;
        {
            // In the Empty row the holder gets null, so both counters must stay at 0.
            Ref<Counted> held(use == Use::Empty ? nullptr : &first);
            switch (use) {
            case Use::ScopeEnds:
            case Use::Empty:
                break;
            case Use::Take:
                taken = held.take();
                QVERIFY(!held);
                break;
            case Use::MoveConstruct: {
                Ref<Counted> other(std::move(held));
                QCOMPARE(other.get(), &first);
                QVERIFY(!held);
                QCOMPARE(first.releases, 0);
                break;
            }
            case Use::MoveAssignOverHeld: {
                Ref<Counted> other(&second);
                other = std::move(held);
                QCOMPARE(second.releases, 1); // the one it held went back at once
                QCOMPARE(first.releases, 0);
                break;
            }
            case Use::SelfMove: {
                // The alias keeps compilers from warning about a plain self-move.
                Ref<Counted> &same = held;
                held = std::move(same);
                QCOMPARE(held.get(), &first);
                break;
            }
            case Use::ResetToOther:
                held.reset(&second);
                QCOMPARE(first.releases, 1);
                QCOMPARE(held.get(), &second);
                break;
            }
        }
        // Only here has the destructor of held run, so a release missing or doubled at scope end
        // shows.
        QCOMPARE(first.releases, firstReleases);
        QCOMPARE(second.releases, secondReleases);
        QCOMPARE(taken, use == Use::Take ? &first : nullptr);
    }
};

VARNEL_TEST_MAIN(TestRef)
#include "tst_ref.moc"
