#pragma once

#include <string>
#include <vector>

#include "Correcao.h"
#include "DadosDeConexao.h"

// What a record says of its correction.
enum class EstadoDoRegistro {
    Pendente,     // written before the first write; the correction's outcome is not known yet
    Aplicada,     // committed
    NaoAplicada,  // rolled back: nothing of it is in the database
    Incerta,      // the confirmation failed and the server could not be asked: only its rows tell
    Desfeita,     // applied and later undone
};
const char* NomeDoEstado(EstadoDoRegistro e);

// The record of one correction, kept so that it can be undone: one file per correction. Everything
// but its state is sealed by a SHA-256 digest, so that a record changed by hand is refused.
struct RegistroDeCorrecao {
    std::string id;      // the file's name without ".json": "AAAAMMDD-HHMMSS", or "AAAAMMDD-HHMMSS-N"
    std::string quando;  // "AAAA-MM-DD HH:MM:SS", local time
    Destino destino;
    PlanoDeCorrecao plano;
    EstadoDoRegistro estado = EstadoDoRegistro::Pendente;
    // False for a record of a version that wrote no digest: it is listed, never undone.
    bool selado = true;
};

// A record's state as the listings show it: "aplicada", or "aplicada (sem selo)" for a record of a
// version that wrote no digest.
std::string EstadoListado(const RegistroDeCorrecao& r);
// Whether "Desfazer" can be asked for: a sealed record that is applied, or whose outcome is not known.
bool PodeSerDesfeito(const RegistroDeCorrecao& r);

// The folder of the records: $XDG_DATA_HOME/verificaecf/correcoes, by default under
// ~/.local/share, the same folder the window's data location gives.
std::string PastaDeCorrecoes();

// Whether `id` has the form of a record's id; nothing else ever names a file of the folder.
bool IdDeRegistroValido(const std::string& id);

// The SQL that puts each old value back where the row still holds the new one.
std::string ScriptDeDesfazer(const PlanoDeCorrecao& plano);

// The largest record read; a larger file is refused unread.
inline constexpr long long kMaiorRegistro = 10LL * 1024 * 1024;

// Writes a new record into `pasta` (created when missing) and flushes it to disk; fills in the
// record's id and time. Raises, with the reason, when it cannot.
void GravarRegistro(const std::string& pasta, RegistroDeCorrecao& r);
// Rewrites the record's state into the file its id names, as safely as it was first written.
void MarcarRegistro(const std::string& pasta, RegistroDeCorrecao& r, EstadoDoRegistro estado);
// The record `id`; raises an Erro, and nothing else, for a malformed id (before any file is opened),
// a missing, unreadable or oversized file, or a record changed outside the program.
RegistroDeCorrecao LerRegistro(const std::string& pasta, const std::string& id);

// A file of the folder that is not a record the program can use.
struct ArquivoRecusado {
    std::string arquivo;  // its name in the folder
    bool alterado = false;  // a record whose digest does not match; otherwise unreadable
    std::string motivo;
};
// Every file of the folder: the records newest first, the others by name.
struct ConteudoDaPasta {
    std::vector<RegistroDeCorrecao> registros;
    std::vector<ArquivoRecusado> recusados;
};
ConteudoDaPasta LerPasta(const std::string& pasta);
// "alterado" or "ilegível".
const char* NomeDaRecusa(const ArquivoRecusado& a);
// The records of the folder that can be read, newest first.
std::vector<RegistroDeCorrecao> ListarRegistros(const std::string& pasta);

// A plan applied with its record: the record is written (or nothing happens), then the plan in
// one transaction, then the record marked with the outcome. Raises when the correction was not
// applied or its outcome is not known (TipoErro::Incerto): the message says which, and the
// record's state is the one on disk. Returns, when applied, what went wrong with the record after
// the commit ("" when nothing did).
[[nodiscard]] std::string AplicarComRegistro(FonteDeVendas& fonte, const std::string& pasta, const Destino& destino,
                                             RegistroDeCorrecao& registro);
// The same with the day's rows locked in parts on the sources given (AplicarCorrecao), the first
// the one that writes.
[[nodiscard]] std::string AplicarComRegistro(const std::vector<FonteDeVendas*>& fontes, const std::string& pasta,
                                             const Destino& destino, RegistroDeCorrecao& registro);

// Raises, with the reason, when the record cannot be undone at `atual`: it has no digest, it
// belongs to another server or database, or it is not applied nor of an unknown outcome. Needs no
// connection, so it can refuse first.
void ConferirParaDesfazer(const RegistroDeCorrecao& r, const Destino& atual);

// Puts back the old values of an applied record, in one transaction, where every row still holds
// the value written; otherwise writes nothing and gives the rows changed since. A record whose
// outcome was not known (pending or uncertain) is read against the rows first: applied, it is
// undone; not applied, it is marked so. Raises as ConferirParaDesfazer does, and when the record
// names an item outside its printer-day.
struct Desfazimento {
    bool feito = false;
    // The rows held every old value: the correction had not been applied, and the record now says so.
    bool naoAplicada = false;
    std::vector<Alteracao> mudadas;  // rows that do not hold the value written
    // After the undo was committed, what went wrong with the record ("" when nothing did).
    std::string registroNaoAtualizado;
};
// What a user is told when undoing found that the correction had not been applied.
std::string TextoDeNaoAplicada(const RegistroDeCorrecao& r);
// What a user is told when the undo was written; and when it wrote nothing because rows no longer
// hold the correction's values (a line each).
std::string TextoDeDesfeita(const RegistroDeCorrecao& r);
std::string TextoDeNadaDesfeito(const RegistroDeCorrecao& r, const Desfazimento& d);
Desfazimento Desfazer(FonteDeVendas& fonte, const std::string& pasta, const Destino& atual, RegistroDeCorrecao& r);
