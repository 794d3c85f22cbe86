/*
 * Worker threads claim item numbers in rising order and mark each finished one under m_, while the
 * calling thread waits for them by number. A finished item wakes that waiter, and a handed-on item
 * moves the window that holds the workers back. Without Entregue after Esperar, the workers stall
 * once adiante_ items are taken.
 */
#include "FilaOrdenada.h"

#include <chrono>

FilaOrdenada::FilaOrdenada(std::size_t itens, std::size_t adiante)
    : prontos_(itens), erros_(itens), adiante_(adiante) {}

void FilaOrdenada::Iniciar(std::size_t fios, std::function<void(std::size_t, std::size_t)> fazer) {
    fazer_ = std::move(fazer);
    for (std::size_t f = 0; f < fios; ++f) fios_.emplace_back([this, f] { Trabalhar(f); });
}

void FilaOrdenada::Trabalhar(std::size_t fio) {
    for (;;) {
        std::size_t i;
        {
            std::unique_lock l(m_);
            // With entregue_ at 2 and adiante_ at 3, item 4 may start, and item 5 waits until
            // Entregue(2).
            cv_.wait(l, [&] { return parar_ || proximo_ >= prontos_.size() || proximo_ < entregue_ + adiante_; });
            if (parar_ || proximo_ >= prontos_.size()) return;
            i = proximo_++;
        }
        std::exception_ptr erro;
        try {
            fazer_(fio, i);
        } catch (...) {
            erro = std::current_exception();
        }
        {
            std::lock_guard l(m_);
            prontos_[i] = true;
            erros_[i] = erro;
            // Lower items were claimed earlier and still finish, so Esperar can go through them in
            // order.
            if (erro) parar_ = true;
        }
        cv_.notify_all();
    }
}

bool FilaOrdenada::Esperar(std::size_t i, const std::function<bool()>& cancelar) {
    std::unique_lock l(m_);
    while (!prontos_[i]) {
        if (!cancelar) {
            cv_.wait(l);
            continue;
        }
        if (cancelar()) return false;
        // Asked again now and then: nothing signals a cancellation.
        cv_.wait_for(l, std::chrono::milliseconds(50));
    }
    if (erros_[i]) std::rethrow_exception(erros_[i]);
    return true;
}

void FilaOrdenada::Entregue(std::size_t i) {
    {
        std::lock_guard l(m_);
        entregue_ = i + 1;
    }
    cv_.notify_all();
}

void FilaOrdenada::Encerrar() {
    {
        std::lock_guard l(m_);
        parar_ = true;
    }
    cv_.notify_all();
    // Destroying the jthreads joins them, outside the lock because a finishing worker needs m_.
    fios_.clear();
}
