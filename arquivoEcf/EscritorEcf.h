#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "RegistrosEcf.h"

// The line of a record as the printer writes it, without CR/LF: `impressora` gives the serial
// number, the additional MF and the model that every record repeats. An E15 line has 267
// characters, or 268 with the own-production indicator. A value that does not fit its field
// raises an Erro naming the field.
std::string LinhaEcf(const RegistroE01& impressora, const RegistroEcf& registro, int tamanhoE15 = 267);

// Writes the printer's file from values. Each record type is given in its own order (reductions
// by CRZ, their totalizers, coupons by CCF, items by CCF and item number, other documents by COO),
// the types in any interleaving; the file comes out with E01 first and each type after the one
// before it, as the printer writes it. The items wait in a temporary file beside the file; the
// other records in memory. Nothing is in place until Fechar().
class EscritorEcf {
public:
    EscritorEcf(std::filesystem::path caminho, RegistroE01 identificacao, int tamanhoE15 = 267);
    ~EscritorEcf();
    EscritorEcf(const EscritorEcf&) = delete;
    EscritorEcf& operator=(const EscritorEcf&) = delete;

    void Escrever(const RegistroE12& r);
    void Escrever(const RegistroE13& r);
    void Escrever(const RegistroE14& r);
    void Escrever(const RegistroE15& r);
    void Escrever(const RegistroE16& r);

    // Writes the file. The E01's first and last CRZ and dates, when left at zero and empty, are
    // those of the reductions written.
    void Fechar();

private:
    std::filesystem::path caminho_, temporario_;
    RegistroE01 e01_;
    int tamanhoE15_;
    bool periodoDasReducoes_;
    std::string e12_, e13_, e14_, e16_;
    std::ofstream e15_;
    bool aberto_ = true;
};
