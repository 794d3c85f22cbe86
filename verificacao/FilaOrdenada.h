#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Items 0 to n-1 done by several threads and handed on in order by the calling thread: each thread
// takes the next item not started, none more than `adiante` items ahead of the last handed on. An
// item's error stops the queue (no thread starts another) and is raised by Esperar of that item,
// so that the items before it are handed on first, as one thread doing them in order would.
class FilaOrdenada {
public:
    FilaOrdenada(std::size_t itens, std::size_t adiante);
    // Stops and joins the threads: nothing they share may go away while they run.
    ~FilaOrdenada() { Encerrar(); }
    FilaOrdenada(const FilaOrdenada&) = delete;
    FilaOrdenada& operator=(const FilaOrdenada&) = delete;

    // Starts `fios` threads, thread f running fazer(f, item) on each item it takes.
    void Iniciar(std::size_t fios, std::function<void(std::size_t fio, std::size_t item)> fazer);
    // Waits for item i and raises its error; false when `cancelar` says so first.
    bool Esperar(std::size_t i, const std::function<bool()>& cancelar = {});
    // Item i is handed on: the threads may go on past it.
    void Entregue(std::size_t i);
    // The threads start no other item; returns when they have finished the ones they are on.
    void Encerrar();

private:
    void Trabalhar(std::size_t fio);

    std::function<void(std::size_t, std::size_t)> fazer_;
    std::vector<bool> prontos_;
    std::vector<std::exception_ptr> erros_;
    const std::size_t adiante_;
    std::size_t proximo_ = 0, entregue_ = 0;
    bool parar_ = false;
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<std::jthread> fios_;
};
