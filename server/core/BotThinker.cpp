/*
 * Runs bot decisions on one worker thread. think() queues a job under the mutex and wakes the
 * worker. The worker takes jobs oldest first, decides each outside the lock, queues the answer and
 * calls wake_. take() swaps out every answer gathered so far.
 */
#include "core/BotThinker.h"

#include <utility>

namespace hallserver {

std::vector<int> decideBotMove(bots::Level level, const bots::SeatView& view, std::uint64_t seed) {
    bots::Bot bot(level, seed);
    return bot.decide(view);
}

// worker_ is declared last, so its thread starts only after the mutex, queues and flag exist.
BotThinker::BotThinker(Wake wake) : wake_(std::move(wake)), worker_([this] { run(); }) {}

BotThinker::~BotThinker() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    ready_.notify_one();
    worker_.join();
}

void BotThinker::think(BotJob job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        if (jobs_.size() > kMaxQueued)
            jobs_.pop_front();
    }
    ready_.notify_one();
}

std::vector<BotAnswer> BotThinker::take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<BotAnswer> answers;
    answers.swap(answers_);
    return answers;
}

void BotThinker::run() {
    for (;;) {
        BotJob job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // The destructor clears the jobs when it sets stopping_, so the worker returns here
            // without deciding any of them.
            if (stopping_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        // Decided with the lock released, so think() and take() never wait on a look-ahead.
        BotAnswer answer{job.desk, job.ticket, decideBotMove(job.level, job.view, job.seed)};
        {
            std::lock_guard<std::mutex> lock(mutex_);
            answers_.push_back(std::move(answer));
        }
        wake_();
    }
}

}  // namespace hallserver
