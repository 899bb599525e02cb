#pragma once
// A user's steps on a tool in an order a seeded generator picks: each step is
// chosen among those the tool offers at that moment and done as the user does
// it, and the tool's promises are checked after every step. A sequence that
// breaks a promise fails with its seed and the steps that led there, so that
// it can be run again alone.
#include <QString>
#include <QStringList>

#include <functional>
#include <iostream>
#include <random>
#include <vector>

#include <gtest/gtest.h>

// One kind of step: offered only while Offered() holds (always when empty),
// picked in proportion to Weight; Do() does it and returns what it did, for
// the log.
struct TUserStep {
    const char* Name;
    int Weight;
    std::function<bool()> Offered;
    std::function<QString()> Do;
};

class TUserSequence {
public:
    explicit TUserSequence(unsigned seed) : Seed(seed), Random(seed) {}

    // A number from 0 to n - 1.
    int Pick(int n) { return n <= 1 ? 0 : static_cast<int>(Random() % static_cast<unsigned>(n)); }
    template <typename T>
    const T& PickOf(const std::vector<T>& items) { return items[static_cast<std::size_t>(Pick(static_cast<int>(items.size())))]; }

    // A step saw a promise broken: the sequence fails after it.
    void Broken(const QString& what)
    {
        if (Problem.isEmpty())
            Problem = what;
    }

    // Runs up to count steps, or until a step ends the tool (Ended). check
    // returns "" while every promise holds, else what broke. False, after a
    // test failure naming the seed, the step and every step before it, when a
    // promise broke.
    bool Run(const std::vector<TUserStep>& steps, int count, const std::function<QString()>& check)
    {
        for (int n = 1; n <= count && !Ended; ++n) {
            std::vector<const TUserStep*> offered;
            int total = 0;
            for (const TUserStep& step : steps)
                if (!step.Offered || step.Offered()) {
                    offered.push_back(&step);
                    total += step.Weight;
                }
            if (offered.empty())
                break;
            int at = Pick(total);
            const TUserStep* chosen = offered.front();
            for (const TUserStep* step : offered) {
                if (at < step->Weight) {
                    chosen = step;
                    break;
                }
                at -= step->Weight;
            }
            const QString did = chosen->Do();
            Log << QStringLiteral("%1. %2%3").arg(n).arg(QString::fromUtf8(chosen->Name),
                                                       did.isEmpty() ? QString() : QStringLiteral(": ") + did);
            if (Problem.isEmpty())
                Problem = check();
            if (!Problem.isEmpty()) {
                ADD_FAILURE() << "seed " << Seed << ", after step " << n << ": " << Problem.toStdString()
                              << "\nsteps:\n" << Log.join(QLatin1Char('\n')).toStdString();
                return false;
            }
        }
        return true;
    }

    const unsigned Seed;
    bool Ended = false;
    QStringList Log;
    QString Problem;

private:
    std::mt19937 Random;
};

// The sequences of seeds 1 to seeds, count steps each, each on a fresh Run
// made from its sequence and args (Run has Steps() and Check()); they stop at
// the first that breaks a promise. With QZ_SEQ_LOG set, every sequence's
// steps are printed, to see what the seeds reach.
template <typename Run, typename... Args>
void RunSequences(unsigned seeds, int count, const Args&... args)
{
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        TUserSequence seq(seed);
        Run run(seq, args...);
        if (!seq.Run(run.Steps(), count, [&run] { return run.Check(); }))
            return;
        if (qEnvironmentVariableIsSet("QZ_SEQ_LOG"))
            std::cerr << "seed " << seed << "\n" << seq.Log.join(QLatin1Char('\n')).toStdString() << "\n";
    }
}
