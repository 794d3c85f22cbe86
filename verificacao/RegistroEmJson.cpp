/*
 * Turns correction records into JSON text and back, and computes and checks the seals that text
 * carries. Writing goes from the record to a compact canonical JSON, which is sealed, and then to
 * the indented text with the seal and the undo script added. Reading parses the text, rebuilds the
 * record field by field, and serializes that rebuilt record again to check its seal. Both
 * directions therefore share one serialization, and changing a field, a name or a number format in
 * it makes records already on disk read as altered. A field that cannot be used is raised as a
 * Recusa, while a seal that does not hold only marks the record, which then keeps its original
 * text.
 */
#include "RegistroEmJson.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include <openssl/evp.h>

#include "Erro.h"
#include "Hexadecimal.h"
#include "Relatorio.h"
#include "TextosDaCorrecao.h"
#include "TextosDosRegistros.h"

namespace registro {

namespace {

using Tipo = DefeitoDoRegistro::Tipo;

// Being noreturn, it lets the converters below end on a refusal without inventing a value to
// return.
[[noreturn]] void Ilegivel(DefeitoDoRegistro defeito) { throw Recusa{std::move(defeito)}; }
[[noreturn]] void Invalido(Tipo tipo, const std::string& valor) { Ilegivel({.tipo = tipo, .valor = valor}); }

std::string Decimal(Currency c) { return DecimalExato(c, '.'); }

// "-123.4567": a sign, digits, at most four decimals; a value past the money's range is refused.
Currency MoedaDoDecimal(const std::string& t) {
    // `casas` is -1 until the point is seen, then counts the decimals. "-12.5" gives n = 125 with
    // casas = 1, the padding below makes it 1250000/10 = 125000, and the result is -125000
    // ten-thousandths.
    std::size_t i = t.starts_with('-') ? 1 : 0;
    const bool negativo = i == 1;
    std::int64_t n = 0;
    int casas = -1, digitos = 0;
    for (; i < t.size(); ++i) {
        // A point counts once and only after a digit: in ".5" or "1.2.3" it falls through to the
        // next check and is refused as a character that is not a digit.
        if (t[i] == '.' && casas < 0 && digitos > 0) {
            casas = 0;
            continue;
        }
        // A fifth decimal is refused, not rounded, so the value read is exactly the value written.
        if (t[i] < '0' || t[i] > '9' || casas == 4) Invalido(Tipo::ValorInvalido, t);
        // The magnitude is accumulated as a positive number, so the negation at the end cannot
        // overflow.
        if (__builtin_mul_overflow(n, 10, &n) || __builtin_add_overflow(n, t[i] - '0', &n))
            Invalido(Tipo::ForaDoAlcance, t);
        ++digitos;
        if (casas >= 0) ++casas;
    }
    // Refuses "", "-" and "12.", which pass the loop without a bad character.
    if (digitos == 0 || casas == 0) Invalido(Tipo::ValorInvalido, t);
    for (int c = std::max(casas, 0); c < 4; ++c)
        if (__builtin_mul_overflow(n, 10, &n)) Invalido(Tipo::ForaDoAlcance, t);
    return Currency::FromCount(negativo ? -n : n);
}

// Returns a reference into `j`, which must outlive it. The object check comes first so that a
// value of the wrong kind and a missing field are reported as different defects.
const json& Campo(const json& j, const char* nome) {
    if (!j.is_object()) Ilegivel({Tipo::NaoObjeto, nome});
    const auto it = j.find(nome);
    if (it == j.end()) Ilegivel({Tipo::FaltaCampo, nome});
    return *it;
}

std::string TextoDe(const json& j, const char* nome) {
    const json& v = Campo(j, nome);
    if (!v.is_string()) Ilegivel({Tipo::NaoTexto, nome});
    return v.get<std::string>();
}

// Accepts only JSON integers, so 3.0 is refused. An unsigned value is compared as unsigned:
// 18446744073709551615 read as a signed number would become -1 and could pass the upper bound.
// `maximo` must not be negative, as it is cast for that comparison.
std::int64_t InteiroDe(const json& j, const char* nome, std::int64_t minimo, std::int64_t maximo) {
    const json& v = Campo(j, nome);
    const bool cabe = v.is_number_unsigned() ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(maximo)
                                             : v.is_number_integer() && v.get<std::int64_t>() <= maximo;
    // The signed read happens only once `cabe` has shown that the value fits.
    if (!cabe || v.get<std::int64_t>() < minimo)
        Ilegivel({.tipo = Tipo::NaoInteiro, .campo = nome, .minimo = minimo, .maximo = maximo});
    return v.get<std::int64_t>();
}

// An integer id is written as a JSON number and any other as text, and IdItemDe reads them back by
// that same difference: 7 and "7" would give different sealed texts and different undo scripts.
json Valor(const Variant& v) {
    if (v.tipo() == Variant::Tipo::Integer) return v.Inteiro();
    return v.ToString();
}

Variant IdItemDe(const json& a) {
    const json& v = Campo(a, "idItem");
    if (v.is_string()) return Variant(v.get<std::string>());
    return Variant(InteiroDe(a, "idItem", std::numeric_limits<std::int64_t>::min(),
                             std::numeric_limits<std::int64_t>::max()));
}

// A value of column `c` as the record writes it: the cancel flag "S" or "N", the others decimals.
Currency ValorDe(ColunaItem c, const std::string& t) {
    if (c != ColunaItem::cancelado) return MoedaDoDecimal(t);
    if (t != "S" && t != "N") Invalido(Tipo::ValorInvalido, t);
    return ValorDoCancelado(t == "S");
}

// Looks the name up through NomeDaColuna, which also writes it, so the column that reaches the
// undo script is one of these five and never free text from the file.
ColunaItem ColunaDe(const std::string& nome) {
    for (ColunaItem c :
         {ColunaItem::valUn, ColunaItem::valDesconto, ColunaItem::valAcrecimo, ColunaItem::qtde, ColunaItem::cancelado})
        if (nome == NomeDaColuna(c)) return c;
    Invalido(Tipo::ColunaInvalida, nome);
}

std::chrono::year_month_day DiaDe(const std::string& t) {
    int a = 0, m = 0, d = 0;
    const auto numero = [&](std::size_t de, std::size_t n, int& v) {
        // The number must fill its whole field: in "2024-1x-05" the month stops at the "x" and the
        // day is refused.
        const auto r = std::from_chars(t.data() + de, t.data() + de + n, v);
        return r.ec == std::errc() && r.ptr == t.data() + de + n;
    };
    if (t.size() != 10 || t[4] != '-' || t[7] != '-' || !numero(0, 4, a) || !numero(5, 2, m) || !numero(8, 2, d) ||
        m < 1 || d < 1)
        Invalido(Tipo::DiaInvalido, t);
    const std::chrono::year_month_day dia{std::chrono::year(a), std::chrono::month(static_cast<unsigned>(m)),
                                          std::chrono::day(static_cast<unsigned>(d))};
    // The form alone does not make a date: "2023-02-29" gets this far and is refused here.
    if (!dia.ok()) Invalido(Tipo::DiaInvalido, t);
    return dia;
}

// Amounts are written as text, so they never pass through floating point and the seal sees the
// same digits each time.
json Totais_(const Totais& t) {
    json a = json::array();
    for (Currency c : t) a.push_back(Decimal(c));
    return a;
}

Totais TotaisDe(const json& j, const char* nome) {
    const json& a = Campo(j, nome);
    if (!a.is_array() || a.size() != kTotais) Ilegivel({Tipo::SemCincoTotais, nome});
    Totais t{};
    for (int k = 0; k < kTotais; ++k) {
        if (!a[static_cast<std::size_t>(k)].is_string()) Ilegivel({Tipo::SemCincoTotais, nome});
        t[k] = MoedaDoDecimal(a[static_cast<std::size_t>(k)].get<std::string>());
    }
    return t;
}

// What the record says but its kind, state and seal, each field from the record itself, so that
// the same record always gives the same text: what the digest of earlier versions covers, and the
// most of what the keyed seal covers.
json Imutavel(const RegistroDeCorrecao& r) {
    json j;
    j["id"] = r.id;
    j["quando"] = r.quando;
    j["servidor"] = r.destino.host;
    j["porta"] = r.destino.porta;
    j["banco"] = r.destino.banco;
    j["usuario"] = r.destino.usuario;
    j["serie"] = r.plano.dia.serie;
    j["dia"] = TextoIso(r.plano.dia.dia);
    j["coo_inicial"] = r.plano.faixa.cooInicial;
    j["coo_final"] = r.plano.faixa.cooFinal;
    j["regra"] = NomeDaRegra(r.plano.regra);
    j["reducao"] = Totais_(r.plano.reducao);
    j["antes"] = Totais_(r.plano.antes);
    json alteracoes = json::array();
    // The order of the changes is part of the sealed text, and ScriptDeDesfazer depends on it too.
    for (const Alteracao& a : r.plano.alteracoes) {
        alteracoes.push_back({{"idItem", Valor(a.idItem)},
                              {"ccf", a.ccf},
                              {"coo", a.coo},
                              {"coluna", NomeDaColuna(a.coluna)},
                              {"antigo", ValorExato(a.coluna, a.antigo, '.')},
                              {"novo", ValorExato(a.coluna, a.novo, '.')},
                              {"total", NomeDoTotal(a.total)}});
    }
    j["alteracoes"] = alteracoes;
    // Only a correction from the printer's file has them: the text of every other record stays as it was.
    if (!r.plano.arquivoEcf.empty() || !r.plano.sha256ArquivoEcf.empty()) {
        j["arquivo_ecf"] = r.plano.arquivoEcf;
        j["sha256_arquivo_ecf"] = r.plano.sha256ArquivoEcf;
    }
    return j;
}

// With `recuo` -1 the text is a single compact line, the form that is sealed; with 2 it is the
// indented form of the file.
std::string Json(const json& j, int recuo) {
    // Bytes that are not UTF-8 (a serial number from a latin1 table) are written as U+FFFD, alike on
    // both sides of the seal.
    return j.dump(recuo, ' ', false, json::error_handler_t::replace);
}

// The SHA-256 digest of the record's canonical text, in lowercase hex: the seal of earlier
// versions, which anyone can recompute.
std::string Digest(const RegistroDeCorrecao& r) {
    const std::string texto = Json(Imutavel(r), -1);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // A failed computation raises, because an empty or partial digest would make an intact record
    // look altered.
    if (EVP_Digest(texto.data(), texto.size(), digest, &n, EVP_sha256(), nullptr) != 1)
        throw Erro(std::string(kSeloIncalculavel) + " " + r.id);
    return EmHexadecimal(digest, n);
}

// What the keyed seal covers: everything the record says, its kind, its state and the key's name.
json Canonico(const RegistroDeCorrecao& r, const std::string& idDaChave) {
    // Since the state is covered, a record sealed by this installation needs a new seal from
    // TextoSelado whenever its state changes.
    json j = Imutavel(r);
    j["tipo"] = NomeDoTipo(TipoDe(r));
    j["estado"] = NomeDoEstado(r.estado);
    j["chave"] = idDaChave;
    return j;
}

}  // namespace

std::string TextoSelado(const RegistroDeCorrecao& r, const ChaveDoSelo& chave) {
    json j = Canonico(r, chave.Id());
    // The seal is computed before it and the script are added, so neither is covered by it. The
    // script follows entirely from the plan, and reading compares it with one generated again.
    j["selo_hmac"] = chave.Selar(Json(j, -1));
    j["desfazer_sql"] = ScriptDeDesfazer(r.plano);
    return Json(j, 2) + "\n";
}

// An empty `chave` is a usable result: RegistroDoTexto still reads the records, and marks the
// keyed ones NaoVerificavel with `motivo` as the explanation.
ChaveLida LerChave(const std::string& pasta) {
    ChaveLida c;
    c.chave = ChaveDoSelo::Existente(pasta, c.motivo);
    return c;
}

namespace {

// The record in the file named by `id`, whose text is `texto`; refuses a malformed one. Its seal
// is checked: the record says how far it can be trusted.
RegistroDeCorrecao RegistroDe(const json& j, const std::string& id, const ChaveLida& chave, const std::string& texto) {
    RegistroDeCorrecao r;
    // The id is the file's, not the one in the text; the two are compared further down. Every
    // field a seal covers must be filled in before the seal is checked, as the check serializes
    // `r` and not `j`.
    r.id = id;
    r.quando = TextoDe(j, "quando");
    r.destino = {TextoDe(j, "servidor"), static_cast<int>(InteiroDe(j, "porta", 0, 65535)), TextoDe(j, "banco"),
                 TextoDe(j, "usuario")};
    r.plano.dia.serie = TextoDe(j, "serie");
    r.plano.dia.dia = DiaDe(TextoDe(j, "dia"));
    const std::string regra = TextoDe(j, "regra");
    if (regra != NomeDaRegra(Regra::Truncamento) && regra != NomeDaRegra(Regra::Arredondamento))
        Invalido(Tipo::RegraInvalida, regra);
    r.plano.regra = regra == NomeDaRegra(Regra::Truncamento) ? Regra::Truncamento : Regra::Arredondamento;
    const std::string estado = TextoDe(j, "estado");
    bool conhecido = false;
    for (EstadoDoRegistro e : {EstadoDoRegistro::Pendente, EstadoDoRegistro::Aplicada, EstadoDoRegistro::NaoAplicada,
                               EstadoDoRegistro::Incerta, EstadoDoRegistro::Desfazendo, EstadoDoRegistro::Desfeita})
        if (estado == NomeDoEstado(e)) {
            r.estado = e;
            conhecido = true;
        }
    if (!conhecido) Invalido(Tipo::EstadoInvalido, estado);
    r.plano.reducao = TotaisDe(j, "reducao");
    r.plano.antes = TotaisDe(j, "antes");
    const json& alteracoes = Campo(j, "alteracoes");
    if (!alteracoes.is_array()) Ilegivel({Tipo::NaoLista, "alteracoes"});
    constexpr std::int64_t kMaior = std::numeric_limits<std::int64_t>::max();
    for (const json& a : alteracoes) {
        Alteracao x;
        x.idItem = IdItemDe(a);
        x.ccf = InteiroDe(a, "ccf", 0, kMaior);
        x.coo = InteiroDe(a, "coo", 0, kMaior);
        x.coluna = ColunaDe(TextoDe(a, "coluna"));
        x.antigo = ValorDe(x.coluna, TextoDe(a, "antigo"));
        x.novo = ValorDe(x.coluna, TextoDe(a, "novo"));
        const std::string total = TextoDe(a, "total");
        bool achado = false;
        for (Total t : {kCanc, kDesc, kAcres, kLiquido})
            if (total == NomeDoTotal(t)) {
                x.total = t;
                achado = true;
            }
        if (!achado) Invalido(Tipo::TotalInvalido, total);
        r.plano.alteracoes.push_back(std::move(x));
    }
    // Either field being present makes both required, and TextoDe refuses the record that lacks
    // one.
    if (j.contains("arquivo_ecf") || j.contains("sha256_arquivo_ecf")) {
        r.plano.arquivoEcf = TextoDe(j, "arquivo_ecf");
        r.plano.sha256ArquivoEcf = TextoDe(j, "sha256_arquivo_ecf");
    }
    r.tipoRegistrado = j.contains("tipo");
    if (r.tipoRegistrado) {
        const std::string tipo = TextoDe(j, "tipo");
        const auto e = [&](TipoDoRegistro t) { return tipo == NomeDoTipo(t); };
        if (!e(TipoDoRegistro::Normal) && !e(TipoDoRegistro::Forcada) && !e(TipoDoRegistro::PeloArquivo))
            Invalido(Tipo::TipoInvalido, tipo);
        // Refuses both mismatches: a PeloArquivo record without the file's name, and a record of
        // another kind that has one.
        if (e(TipoDoRegistro::PeloArquivo) != !r.plano.arquivoEcf.empty())
            Invalido(e(TipoDoRegistro::PeloArquivo) ? Tipo::TipoSemArquivo : Tipo::TipoComArquivo, tipo);
        r.plano.forcado = e(TipoDoRegistro::Forcada);
    }
    // A record kept under another file's name would be undone and marked under that name.
    const bool idConfere = TextoDe(j, "id") == id;
    const bool chaveado = j.contains("selo_hmac");
    if (!chaveado && !j.contains("selo")) {
        // A sealed record under the wrong name is kept and marked Alterado below; one without a
        // seal is refused outright.
        if (!idConfere) Ilegivel({Tipo::IdNaoConfere});
        r.selo = SeloDoRegistro::SemSelo;
        r.motivoDoSelo = MotivoDoSelo::VersaoSemSelo;
        r.original = texto;
        return r;
    }
    constexpr int kMaiorCoo = std::numeric_limits<int>::max();
    // Read only past the return above, so an unsealed record is not refused for lacking the COO
    // range.
    r.plano.faixa = {static_cast<int>(InteiroDe(j, "coo_inicial", 0, kMaiorCoo)),
                     static_cast<int>(InteiroDe(j, "coo_final", 0, kMaiorCoo))};
    const auto selo = [&](SeloDoRegistro s, MotivoDoSelo motivo) {
        r.selo = s;
        r.motivoDoSelo = motivo;
    };
    if (chaveado) {
        // Both fields are read before the checks, so a keyed record without its key's name is
        // refused even when no key is at hand.
        const std::string idDaChave = TextoDe(j, "chave"), seloHmac = TextoDe(j, "selo_hmac");
        if (!idConfere) {
            selo(SeloDoRegistro::Alterado, MotivoDoSelo::IdNaoConfere);
        } else if (!chave.chave) {
            selo(SeloDoRegistro::NaoVerificavel, MotivoDoSelo::SemChave);
            r.motivoDaChave = chave.motivo;
        } else if (idDaChave != chave.chave->Id()) {
            // Another key can say nothing about the content, so the record is NaoVerificavel and
            // not Alterado; the HMAC is compared only when the key's name matches.
            selo(SeloDoRegistro::NaoVerificavel, MotivoDoSelo::OutraChave);
        } else if (!chave.chave->Confere(Json(Canonico(r, idDaChave), -1), seloHmac)) {
            selo(SeloDoRegistro::Alterado, MotivoDoSelo::NaoConfere);
        }
    } else if (!idConfere) {
        selo(SeloDoRegistro::Alterado, MotivoDoSelo::IdNaoConfere);
    } else if (TextoDe(j, "selo") != Digest(r)) {
        selo(SeloDoRegistro::Alterado, MotivoDoSelo::NaoConfere);
    } else {
        // A matching digest still does not give Confere, as it involves no key.
        selo(SeloDoRegistro::SemSeloDestaInstalacao, MotivoDoSelo::SemChaveAntigo);
    }
    // This needs no key, so it also catches a changed script in a record whose seal could not be
    // verified. A record already marked Alterado is skipped and keeps its first reason.
    if (r.selo != SeloDoRegistro::Alterado && TextoDe(j, "desfazer_sql") != ScriptDeDesfazer(r.plano))
        selo(SeloDoRegistro::Alterado, MotivoDoSelo::ScriptNaoConfere);
    if (r.selo != SeloDoRegistro::Confere) r.original = texto;
    return r;
}

}  // namespace

RegistroDeCorrecao RegistroDoTexto(const std::string& texto, const std::string& id, const ChaveLida& chave) {
    json j;
    try {
        j = json::parse(texto);
    } catch (const json::exception& e) {
        Ilegivel({.tipo = Tipo::NaoJson, .detalhe = e.what()});
    }
    // Outside the try, so a refused field keeps its own kind of defect instead of becoming
    // NaoJson.
    return RegistroDe(j, id, chave, texto);
}

std::string TextoComEstado(const std::string& original, EstadoDoRegistro estado) {
    // Works on the parsed text and not on a rebuilt record, so the seal and any field this code
    // does not know are carried over as they were. `original` must be text that has already been
    // parsed once, as a parsing error is not turned into a Recusa here.
    json j = json::parse(original);
    j["estado"] = NomeDoEstado(estado);
    return Json(j, 2) + "\n";
}

}  // namespace registro

std::string ScriptDeDesfazer(const PlanoDeCorrecao& plano) {
    std::string sql = "START TRANSACTION;\n";
    // Goes backwards so that repeated changes to one value unwind: after 10 to 12 and then 12 to
    // 15, the row holds 15, and only 15 to 12 followed by 12 to 10 finds a match at each step.
    for (auto a = plano.alteracoes.rbegin(); a != plano.alteracoes.rend(); ++a) {
        const std::string coluna = NomeDaColuna(a->coluna);
        const std::string id =
            a->idItem.tipo() == Variant::Tipo::Integer ? a->idItem.ToString() : "'" + a->idItem.ToString() + "'";
        // The cancel flag is a text column.
        const auto valor = [&](Currency v) {
            return a->coluna == ColunaItem::cancelado ? "'" + ValorExato(a->coluna, v, '.') + "'"
                                                      : DecimalExato(v, '.');
        };
        // The condition on the new value leaves a row changed since untouched: its UPDATE matches
        // nothing and the others still run. Reading compares this text exactly, so even a change
        // of spacing would make existing sealed records read as altered.
        sql += "UPDATE itens SET " + coluna + " = " + valor(a->antigo) + " WHERE idItem = " + id + " AND " + coluna +
               " = " + valor(a->novo) + ";\n";
    }
    return sql + "COMMIT;\n";
}
