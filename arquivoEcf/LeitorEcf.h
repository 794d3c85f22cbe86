#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "Erro.h"
#include "RegistrosEcf.h"

// Which part of a file to read: the printer it must be of, and the days of movement.
struct FiltroEcf {
    std::string numeroFabricacao;    // empty: the file's own printer, whichever it is
    std::optional<DataEcf> de, ate;  // each end included; none: no limit
};

class Descritor;

// Reads the printer's file one record at a time, in file order, holding one line of text at a
// time. A reduction's records and the coupons, items and other documents of its COO range pass
// the filter when its day of movement is inside it; documents after the last reduction pass by
// their own date. Records of other types are skipped and counted. Every fault of the file raises
// one Erro naming the file, the line, the record and the field, as far as the fault has them.
// Lines end in CR/LF, or LF alone, and the last may have no end; their lengths are counted in bytes.
class LeitorEcf {
public:
    // Reads a regular file: a folder, a pipe, a device or a socket is refused, never waited on.
    explicit LeitorEcf(const std::filesystem::path& caminho, FiltroEcf filtro = {});
    // Reads from a stream; `nome` is how messages call it.
    LeitorEcf(std::istream& entrada, std::string nome, FiltroEcf filtro = {});
    // Reads the file that `ate` reads from a path, the same open file, from byte `inicio`, a line's
    // start, on, as `ate` would read on from there (by its printer, reductions and filter, after a
    // record of the type of its last), its lines counted from 1 again: a part of a file that
    // another reader reads up to there.
    LeitorEcf(const LeitorEcf& ate, std::int64_t inicio);
    ~LeitorEcf();
    LeitorEcf(const LeitorEcf&) = delete;
    LeitorEcf& operator=(const LeitorEcf&) = delete;

    // The next record that passes the filter, valid until the next call; nullptr at the end. The
    // caller may move its values out: the reader fills every field of the next one anew.
    RegistroEcf* Proximo();

    // The printer's identification; valid once the first record was read.
    const RegistroE01& Identificacao() const { return e01_; }
    // The number of the last line read, from 1, and its text without CR/LF, valid until the next call.
    std::int64_t Linha() const { return linha_; }
    std::string_view TextoDaLinha() const { return texto_; }
    // The records of types not read, by type ("E02", "E21", "EAD"…).
    const std::map<std::string, std::int64_t>& Ignorados() const { return ignorados_; }
    // Every reduction of the file read so far, filtered or not, in CRZ order.
    const std::vector<RegistroE12>& Reducoes() const { return reducoes_; }
    // The reduction whose COO range holds `coo`: the first whose own COO is not below it; none
    // when it comes after the last reduction read.
    const RegistroE12* ReducaoDoCoo(int coo) const;
    // An error about a field of the current line, in the reader's words.
    Erro ErroNoCampo(const std::string& campo, const std::string& motivo) const;

private:
    // The reading of a file in parts, one thread each, which stops readers where a part starts.
    friend class LeituraEmPartes;
    // The byte of the file where the line after the current one starts.
    std::int64_t Posicao() const { return base_ + static_cast<std::int64_t>(inicio_); }

    bool LerLinha();
    bool Passa();
    void Ler(std::string_view tipo);
    [[noreturn]] void Falhar(const std::string& motivo) const;
    // The error of a control byte in the current line, naming its record when its type is one.
    [[noreturn]] void FalharNoControle(bool comRegistro) const;

    // The open file, shared with the readers of its parts; none when reading from a stream.
    std::shared_ptr<const Descritor> fd_;
    std::istream* entrada_ = nullptr;
    std::string nome_;
    FiltroEcf filtro_;
    std::unique_ptr<char[]> buffer_;
    std::size_t inicio_ = 0, fim_ = 0;
    std::int64_t base_ = 0;     // the byte of the file at buffer_[0]
    std::int64_t limite_ = -1;  // no line that starts at this byte or after it is read; -1: no limit
    bool acabou_ = false;
    std::string_view texto_;  // the current line, without its CR/LF
    std::int64_t linha_ = 0;
    std::int64_t linhaVazia_ = 0;  // an empty line, an error unless only empty lines follow it
    std::size_t controle_ = 0;     // the column of the current line's first control byte, from 1; 0: none
    int ultimoTipo_ = 0;
    int primeiroTipo_ = 0;   // the type order of the first record read, 0 before it
    bool temTexto_ = false;  // a line that is not empty was read
    bool temE01_ = false;
    std::int64_t linhaCooZero_ = 0;  // the line of a reduction without its COO: documents cannot be tied to reductions
    RegistroE01 e01_;
    RegistroEcf registro_;
    std::vector<RegistroE12> reducoes_;
    std::vector<int> crzPassam_;                 // CRZs of the reductions inside the filter's days
    std::unordered_set<int> cooForaSemReducao_;  // coupons after the last reduction left out by their date
    std::map<std::string, std::int64_t> ignorados_;
};

// A coupon with its items.
struct CupomEcf {
    RegistroE14 cupom;
    std::vector<RegistroE15> itens;
};

// The documents of a COO range.
struct DocumentosEcf {
    std::vector<CupomEcf> cupons;            // in the file's order (by CCF)
    std::vector<RegistroE16> outros;         // documents that are not coupons, by COO
    std::vector<RegistroE15> itensSemCupom;  // items whose COO has no coupon in the file
};

// A printer-day: one reduction, its totalizers and the documents of its COO range.
struct DiaEcf {
    RegistroE12 reducao;
    // The COO of the reduction before it in the file, filtered out or not: its range is the COOs
    // after this one up to its own. None for the file's first reduction.
    std::optional<int> cooReducaoAnterior;
    std::vector<RegistroE13> totalizadores;
    DocumentosEcf documentos;
};

// The part of a file that passes a filter, grouped by reduction.
struct ArquivoEcf {
    RegistroE01 identificacao;
    std::vector<DiaEcf> dias;  // in CRZ order
    DocumentosEcf semReducao;  // documents after the last reduction of the file
    std::map<std::string, std::int64_t> ignorados;
    std::int64_t linhas = 0;
    // How many parts of the file were read at once, each on a thread of its own; 1 when it was read
    // from its start to its end by one.
    int partes = 1;
};

// Reads a whole file through LeitorEcf and groups what passes the filter by reduction. It holds
// the records of the filtered days, not the file's text. From a path, the file's items and the
// documents after them are read in parts at once, as many as the cores the process may use (up to
// four, none under a megabyte), while the file's head is grouped: the same result and the
// same first error as a read from start to end, which it falls back to where a part does not go
// on from where the one before it stopped.
ArquivoEcf LerArquivoEcf(const std::filesystem::path& caminho, const FiltroEcf& filtro = {});
// The same with its parts from the lines that start at or after each of `cortes` (bytes of the
// file, in order); a part starts only after the first item or later document that passes the
// filter, and those before it are read with the head.
ArquivoEcf LerArquivoEcf(const std::filesystem::path& caminho, const FiltroEcf& filtro,
                         const std::vector<std::int64_t>& cortes);
ArquivoEcf LerArquivoEcf(std::istream& entrada, const std::string& nome, const FiltroEcf& filtro = {});
