/*
 * Answers the program's sales queries from vectors in memory, repeating in C++ what the server's
 * SQL does with NULL, text comparison, exact decimals and row order. The Adicionar methods fill
 * the tables; the reads filter them by printer and COO range, compute rows through ValoresDaLinha
 * and return vectors or cursors. Calls report to vagas_, and a cursor checks with its ficha_
 * before giving a row. BuscarReducao has to run before TotaisDaReducao, and IniciarGravacao keeps
 * the copy of the items that ReverterGravacao puts back.
 */
#include "FonteEmMemoria.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <tuple>
#include <type_traits>

#include <zlib.h>

#include "Erro.h"
#include "Variant.h"

namespace {

// Exact decimals at eight places: a product of a quantity and a unit price, both counts of
// ten-thousandths, needs them, and up to 10^25 of them.
__extension__ typedef __int128 Exato;
constexpr Exato kEscala = 10000;  // from a money count to eight places

// Lifts a money count to eight places, so that it can be added to a product of two counts: 1.50 is
// a count of 15000 and becomes 150000000. NULL stays NULL.
std::optional<Exato> Exata(const std::optional<Currency>& c) {
    if (!c) return std::nullopt;
    return static_cast<Exato>(c->Count()) * kEscala;
}

// The nearest double to an exact value, as the program reads the server's decimal text.
double Real(Exato v) {
    // The digits are taken from a non-negative value, because % on a negative one gives negative
    // remainders in C++.
    const bool negativo = v < 0;
    if (negativo) v = -v;
    std::string digitos;
    do {
        digitos.insert(digitos.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
        v /= 10;
    } while (v != 0);
    // At least nine digits leave one before the point: 5 becomes 000000005 and is read as
    // 0.00000005.
    if (digitos.size() < 9) digitos.insert(0, 9 - digitos.size(), '0');
    const std::string texto =
        (negativo ? "-" : "") + digitos.substr(0, digitos.size() - 8) + "." + digitos.substr(digitos.size() - 8);
    double d = 0;
    // Parsing the text rounds once, to the nearest double, whatever the locale; converting the
    // integer and then dividing by 10^8 could round twice.
    std::from_chars(texto.data(), texto.data() + texto.size(), d);
    return d;
}

// A decimal column read as money: by way of the double the column reads as, as the program does.
Currency MoedaLida(Exato v) { return Variant(Real(v)).ToCurrency(); }

// One row's checksum in the mark of the data: CRC32 of its document's and its item's columns
// as text, "-" for NULL and for the item columns of a document without items.
std::uint32_t MarcaDaLinha(const LinhaMovimentacao& m, const LinhaItem* i) {
    // Text goes in as it is stored and money as its raw count, so 1 and 1.0000 give the same text.
    auto texto = [](const auto& v) -> std::string {
        if (!v) return "-";
        if constexpr (std::is_same_v<std::decay_t<decltype(*v)>, std::string>) return *v;
        else return std::to_string(v->Count());
    };
    // The bars keep neighbouring fields apart: 1 and 23 must not read like 12 and 3. Product,
    // subtotal and item number take no part, so a change to them leaves the checksum as it was.
    std::string t = std::to_string(m.idMovimentacao) + "|" + std::to_string(m.numNF) + "|" + m.tpNota + "|" +
                    (m.CCF ? std::to_string(*m.CCF) : "-") + "|" + texto(m.stMov);
    if (i)
        t += "|" + std::to_string(i->idItem) + "|" + texto(i->qtde) + "|" + texto(i->valUn) + "|" +
             texto(i->valAcrecimo) + "|" + texto(i->valDesconto) + "|" + texto(i->cancelado);
    else t += "|-|-|-|-|-|-";
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(t.data()), static_cast<uInt>(t.size())));
}

// Text comparison of utf8mb4_general_ci for ASCII: case and trailing spaces do not count.
std::string Chave(std::string t) {
    while (!t.empty() && t.back() == ' ') t.pop_back();
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return t;
}
bool MesmoTexto(const std::string& a, const std::string& b) { return Chave(a) == Chave(b); }
// col = 'texto' in three-valued logic: nothing for NULL.
std::optional<bool> Igual(const std::optional<std::string>& coluna, const char* texto) {
    if (!coluna) return std::nullopt;
    return MesmoTexto(*coluna, texto);
}
// NULL stays NULL, which is why a document without a state does not pass as "other than M" in
// Selecionado.
std::optional<bool> Nao(std::optional<bool> a) {
    if (!a) return std::nullopt;
    return !*a;
}
// A true side decides even when the other is NULL. An empty optional compared with true gives
// false, so the first test needs no check for NULL.
std::optional<bool> Ou(std::optional<bool> a, std::optional<bool> b) {
    if (a == true || b == true) return true;
    if (!a || !b) return std::nullopt;
    return false;
}
// The mirror of Ou: a false side decides even when the other is NULL, and otherwise one NULL makes
// the result NULL.
std::optional<bool> E(std::optional<bool> a, std::optional<bool> b) {
    if (a == false || b == false) return false;
    if (!a || !b) return std::nullopt;
    return true;
}
// A CHAR column as it reads back: without trailing spaces.
std::optional<std::string> Char(std::optional<std::string> t) {
    if (t)
        while (!t->empty() && t->back() == ' ') t->pop_back();
    return t;
}

// The key of an ORDER BY on a nullable column: NULL first.
std::pair<bool, std::int64_t> Ordem(const std::optional<std::int64_t>& v) { return {v.has_value(), v.value_or(0)}; }

// What is computed for one row. In valores a NULL has already become zero, while valorDoItem stays
// empty for it, so the two can be told apart. contaComo is 'C' for cancelled, 'V' for sold and
// '\0' for neither.
struct Valores {
    ValoresDoItem valores{};
    char contaComo = '\0';
    std::optional<double> valorDoItem;
};

// The five values of an item row (none: a document's row without items) and how it counts, as
// the items query's expressions compute them.
Valores ValoresDaLinha(const LinhaItem* i, const LinhaMovimentacao& m) {
    std::optional<Exato> qtde, valUn, acrescimo, desconto;
    std::optional<std::string> cancelado;
    if (i) {
        // Quantity and price stay at four places because their product is then at eight: 0.5 at
        // 1.25 is 5000 * 12500 = 62500000, or 0.625. Addition and discount are not multiplied, so
        // Exata lifts them to the same scale.
        qtde = i->qtde ? std::optional<Exato>(i->qtde->Count()) : std::nullopt;
        valUn = i->valUn ? std::optional<Exato>(i->valUn->Count()) : std::nullopt;
        acrescimo = Exata(i->valAcrecimo);
        desconto = Exata(i->valDesconto);
        cancelado = i->cancelado;
    }
    // As in SQL arithmetic, one NULL operand makes the whole value NULL, so each column has to be
    // present before anything is computed.
    std::optional<Exato> bruto;
    if (qtde && valUn && acrescimo) bruto = *qtde * *valUn + *acrescimo;
    // A row may be neither cancelled nor sold: state "E" with a NULL flag makes both conditions
    // NULL, so it counts only in the gross value. A NULL state with flag "S" is cancelled all the
    // same, since a true side decides in Ou.
    const std::optional<bool> cancelamento = Ou(Nao(Igual(m.stMov, "E")), Igual(cancelado, "S"));
    const std::optional<bool> venda = E(Igual(m.stMov, "E"), Igual(cancelado, "N"));
    std::optional<Exato> liquido;
    if (bruto && desconto) liquido = *bruto - *desconto;

    Valores v;
    // The order is gross, cancelled, discount, addition, net. One unit at 2.00 with 0.10 off gives
    // 2.00, 0, 0.10, 0, 1.90 when sold, and 2.00, 2.00, 0, 0, 0 when cancelled.
    const Exato exatos[kTotais] = {bruto.value_or(0), cancelamento == true ? bruto.value_or(0) : 0,
                                   venda == true ? desconto.value_or(0) : 0, venda == true ? acrescimo.value_or(0) : 0,
                                   venda == true ? liquido.value_or(0) : 0};
    for (int k = 0; k < kTotais; ++k) v.valores[k] = Real(exatos[k]);
    v.contaComo = cancelamento == true ? 'C' : venda == true ? 'V' : '\0';
    if (liquido) v.valorDoItem = Real(*liquido);
    return v;
}

// As a template it gives a writable reference for a writable item and a const one for a const
// item. The cancel flag is text, so callers handle it before coming here; asking for it throws.
template <class Item>
auto& ColunaDe(Item& i, ColunaItem c) {
    switch (c) {
        case ColunaItem::valUn: return i.valUn;
        case ColunaItem::valDesconto: return i.valDesconto;
        case ColunaItem::valAcrecimo: return i.valAcrecimo;
        case ColunaItem::qtde: return i.qtde;
        case ColunaItem::cancelado: break;
    }
    throw std::logic_error("not a numeric column");
}

// The cancel flag of a row as a correction carries it; none for NULL or another text.
std::optional<Currency> CanceladoDe(const LinhaItem& i) {
    const std::optional<std::string> t = Char(i.cancelado);
    return t ? CanceladoDoTexto(*t) : std::nullopt;
}

// The verification's selection: a fiscal coupon whose state is not "M" (NULL is not selected).
bool Selecionado(const LinhaMovimentacao& m) {
    return Igual(m.tpNota, "CF") == true && Nao(Igual(m.stMov, "M")) == true;
}

}  // namespace

// An unset variable gives false before any text is compared, and only the exact text "minimo"
// gives true.
bool EsquemaMinimo() {
    const char* esquema = std::getenv("VERIFICAECF_TEST_ESQUEMA");
    return esquema && std::string_view(esquema) == "minimo";
}

// Reads an optional minus, digits, and an optional point with up to four decimals. ".5" and "5."
// are accepted; an empty text, "-", ".", a plus sign or a fifth decimal throws, so no amount is
// rounded without notice.
Currency Moeda(const std::string& texto) {
    std::size_t p = 0;
    const bool negativo = !texto.empty() && texto[0] == '-';
    p += negativo;
    std::int64_t inteira = 0, fracao = 0;
    int decimais = 0;
    const std::size_t inicio = p;
    while (p < texto.size() && texto[p] >= '0' && texto[p] <= '9') inteira = inteira * 10 + (texto[p++] - '0');
    bool digitos = p != inicio;
    if (p < texto.size() && texto[p] == '.') {
        ++p;
        while (p < texto.size() && texto[p] >= '0' && texto[p] <= '9' && decimais < 5) {
            fracao = fracao * 10 + (texto[p++] - '0');
            ++decimais;
            digitos = true;
        }
    }
    if (!digitos || p != texto.size() || decimais > 4) throw std::invalid_argument("not a money text: " + texto);
    // Pads the decimals to four places: "1.25" has fracao 25, which becomes 2500, and the count is
    // 12500.
    for (int d = decimais; d < 4; ++d) fracao *= 10;
    const std::int64_t n = inteira * 10000 + fracao;
    return Currency::FromCount(negativo ? -n : n);
}

// Stores cooFinal + 1 as the reduction's own COO, since DaReducao ends the range one before it:
// 3509 is stored as 3510 and reads back as 3509. The id is one above the highest, or 1 in an empty
// table. The three totalizers are added even when their values are zero.
int FonteEmMemoria::AdicionarReducao(const std::string& serie, std::chrono::year_month_day dia, int crz, int cooFinal,
                                     Currency vendaBruta, Currency canc, Currency desc, Currency acres, int idEcf) {
    int id = 1;
    for (const LinhaReducao& r : reducoes) id = std::max(id, r.idReducao + 1);
    reducoes.push_back({id, idEcf, serie, dia, crz, cooFinal + 1, vendaBruta, Currency()});
    totalizadores.push_back({id, "Can-T", canc});
    totalizadores.push_back({id, "DT", desc});
    totalizadores.push_back({id, "AT", acres});
    return id;
}

// Replaces the three totalizers that AdicionarReducao makes. The codes are compared exactly, so
// rows with other codes stay, and DaReducao still sums those that begin with C, D or A.
void FonteEmMemoria::DefinirTotais(int idReducao, Currency canc, Currency desc, Currency acres, Currency liquido) {
    std::erase_if(totalizadores, [&](const LinhaTotalizador& t) {
        return t.idReducao == idReducao &&
               (t.codTotalizador == "Can-T" || t.codTotalizador == "DT" || t.codTotalizador == "AT");
    });
    totalizadores.push_back({idReducao, "Can-T", canc});
    totalizadores.push_back({idReducao, "DT", desc});
    totalizadores.push_back({idReducao, "AT", acres});
    // This is DaReducao's net turned round: a net of 10 with 2 cancelled and 1 of discount needs a
    // gross of 13, and 13 - 2 - 1 gives 10 again. Additions are left out because the net already
    // contains them.
    for (LinhaReducao& r : reducoes)
        if (r.idReducao == idReducao) r.gt = r.gtInicial + liquido + canc + desc;
}

// An id of 0 asks for the next free one, one above the highest. Another id is kept as given,
// without a look at whether a row has it.
int FonteEmMemoria::AdicionarDocumento(LinhaMovimentacao m) {
    if (m.idMovimentacao == 0) {
        m.idMovimentacao = 1;
        for (const LinhaMovimentacao& o : movimentacao)
            m.idMovimentacao = std::max(m.idMovimentacao, o.idMovimentacao + 1);
    }
    movimentacao.push_back(m);
    return m.idMovimentacao;
}

// A given idItem is kept even when another row has it, which is how a table with repeated ids can
// be built for ContarLinhasDoItem.
int FonteEmMemoria::AdicionarItem(LinhaItem i) {
    if (i.idItem == 0) {
        i.idItem = 1;
        for (const LinhaItem& o : itens) i.idItem = std::max(i.idItem, o.idItem + 1);
    }
    itens.push_back(i);
    return i.idItem;
}

// Addition and discount are zero rather than NULL, because a NULL in either would leave the net
// without a value. The flag "N" makes the line a sale when its document's state is "E".
int FonteEmMemoria::AdicionarItem(int idMovimentacao, Currency qtde, Currency valUn) {
    return AdicionarItem({0, idMovimentacao, qtde, valUn, Currency(), Currency(), std::nullopt, "N"});
}

// Gives the first row with the id, as a reference into the vector: adding an item or reverting a
// write can leave it dangling.
LinhaItem& FonteEmMemoria::Item(int idItem) {
    for (LinhaItem& i : itens)
        if (i.idItem == idItem) return i;
    throw std::invalid_argument("no item " + std::to_string(idItem));
}

const LinhaMovimentacao& FonteEmMemoria::Movimento(std::int64_t idMovimentacao) const {
    for (const LinhaMovimentacao& m : movimentacao)
        if (m.idMovimentacao == idMovimentacao) return m;
    throw std::logic_error("an item of no document (the foreign key forbids it): " + std::to_string(idMovimentacao));
}

// Both ends of the range count, and a document with a NULL printer matches none. The pointers lead
// into movimentacao in table order, so they hold only until a document is added.
std::vector<const LinhaMovimentacao*> FonteEmMemoria::DocumentosDaFaixa(const std::string& serie,
                                                                        FaixaCoo faixa) const {
    std::vector<const LinhaMovimentacao*> r;
    for (const LinhaMovimentacao& m : movimentacao)
        if (m.numFabricacao && MesmoTexto(*m.numFabricacao, serie) && m.numNF >= faixa.cooInicial &&
            m.numNF <= faixa.cooFinal)
            r.push_back(&m);
    return r;
}

ReducaoDoBanco FonteEmMemoria::DaReducao(const LinhaReducao& achada) const {
    // The previous reduction is the one with the highest CRZ below this one for the same idEcf,
    // whatever its date. The range starts after its COO, or at 0 without one: COOs 9 and 3510 give
    // 10 to 3509.
    const LinhaReducao* anterior = nullptr;
    for (const LinhaReducao& r : reducoes)
        if (r.idEcf == achada.idEcf && r.CRZ < achada.CRZ && (!anterior || r.CRZ > anterior->CRZ)) anterior = &r;
    ReducaoDoBanco e;
    e.crz = achada.CRZ;
    e.coo = achada.COO;
    e.dia = achada.dtMovimento;
    e.faixa.cooInicial = anterior ? anterior->COO + 1 : 0;
    e.faixa.cooFinal = achada.COO - 1;

    // A totalizer counts by the first letter of its code, in either case: "Can-T" goes under C,
    // "DT" under D and "AT" under A. An empty code is passed over.
    auto soma = [&](char codigo) -> std::optional<Exato> {
        std::optional<Exato> s;
        for (const LinhaTotalizador& t : totalizadores)
            if (t.idReducao == achada.idReducao && !t.codTotalizador.empty() &&
                MesmoTexto(t.codTotalizador.substr(0, 1), std::string(1, codigo)))
                s = s.value_or(0) + *Exata(t.valor);
        return s;
    };
    const Exato bruta = *Exata(achada.gt) - *Exata(achada.gtInicial);
    const std::optional<Exato> c = soma('C'), d = soma('D'), a = soma('A');
    Totais& t = e.totais;
    t[kVB] = MoedaLida(bruta);
    t[kCanc] = c ? MoedaLida(*c) : Currency();
    t[kDesc] = d ? MoedaLida(*d) : Currency();
    t[kAcres] = a ? MoedaLida(*a) : Currency();
    // The net is taken from the exact sums and turned into money once, not from the values already
    // converted above. Additions are not subtracted, as the gross includes them.
    t[kLiquido] = MoedaLida(bruta - c.value_or(0) - d.value_or(0));
    return e;
}

std::optional<ReducaoEncontrada> FonteEmMemoria::BuscarReducao(const std::string& serie,
                                                               std::chrono::year_month_day dia) {
    vagas_.LerReducao();
    // Cleared before the search, so that after a day without a reduction TotaisDaReducao gives
    // zeros and not the totals of the day looked for earlier.
    totaisAtuais_ = Totais{};
    const LinhaReducao* achada = nullptr;
    // When the printer has several reductions on the day, the lowest idReducao wins, wherever it
    // stands in the table.
    for (const LinhaReducao& r : reducoes)
        if (MesmoTexto(r.numFabricacao, serie) && r.dtMovimento == dia && (!achada || r.idReducao < achada->idReducao))
            achada = &r;
    if (!achada) return std::nullopt;
    const ReducaoDoBanco r = DaReducao(*achada);
    totaisAtuais_ = r.totais;
    return ReducaoEncontrada{r.crz, r.faixa};
}

// Takes reductions that match either the CRZ range or the date range, both with their ends
// included. One that matches both comes once, and equal CRZs keep the table's order.
std::vector<ReducaoDoBanco> FonteEmMemoria::ReducoesPorCrz(const std::string& serie, int crzDe, int crzAte,
                                                           std::chrono::year_month_day de,
                                                           std::chrono::year_month_day ate) {
    vagas_.OutraLeitura();
    std::vector<const LinhaReducao*> achadas;
    for (const LinhaReducao& r : reducoes)
        if (MesmoTexto(r.numFabricacao, serie) &&
            ((r.CRZ >= crzDe && r.CRZ <= crzAte) || (r.dtMovimento >= de && r.dtMovimento <= ate)))
            achadas.push_back(&r);
    std::stable_sort(achadas.begin(), achadas.end(),
                     [](const LinhaReducao* a, const LinhaReducao* b) { return a->CRZ < b->CRZ; });
    std::vector<ReducaoDoBanco> r;
    for (const LinhaReducao* a : achadas) r.push_back(DaReducao(*a));
    return r;
}

std::vector<ValoresDoItem> FonteEmMemoria::ValoresDasColunas(const std::vector<ColunasDoItem>& linhas) {
    vagas_.OutraLeitura();
    std::vector<ValoresDoItem> valores;
    for (const ColunasDoItem& c : linhas) {
        // The row is made up for the calculation alone: ValoresDaLinha reads only the four
        // amounts, the flag and the document's state, so ids and subtotal can stay blank. Results
        // follow the order of the input.
        LinhaItem i{0, 0, c.qtde, c.valUn, c.valAcrecimo, c.valDesconto, std::nullopt, c.cancelado};
        LinhaMovimentacao m;
        m.stMov = c.stMov;
        valores.push_back(ValoresDaLinha(&i, m).valores);
    }
    return valores;
}

std::vector<ReducaoDoPeriodo> FonteEmMemoria::ReducoesDoPeriodo(std::chrono::year_month_day de,
                                                                std::chrono::year_month_day ate) {
    vagas_.OutraLeitura();
    std::vector<const LinhaReducao*> achadas;
    for (const LinhaReducao& r : reducoes)
        if (r.dtMovimento >= de && r.dtMovimento <= ate) achadas.push_back(&r);
    // The printer is compared by Chave, so spellings that differ in case or trailing spaces sort
    // together, then by date and CRZ.
    std::stable_sort(achadas.begin(), achadas.end(), [](const LinhaReducao* a, const LinhaReducao* b) {
        return std::tuple(Chave(a->numFabricacao), a->dtMovimento, a->CRZ) <
               std::tuple(Chave(b->numFabricacao), b->dtMovimento, b->CRZ);
    });
    std::vector<ReducaoDoPeriodo> dias;
    for (const LinhaReducao* r : achadas) {
        ReducaoDoPeriodo d{{r->numFabricacao, r->dtMovimento}, r->CRZ, std::nullopt};
        // Searches the whole table and not only the period, because the first day's predecessor
        // usually lies before de. It stays empty for the printer's first reduction.
        for (const LinhaReducao& o : reducoes)
            if (o.idEcf == r->idEcf && o.CRZ < r->CRZ) d.crzAnterior = std::max(d.crzAnterior.value_or(o.CRZ), o.CRZ);
        dias.push_back(std::move(d));
    }
    return dias;
}

std::vector<TabelaDaBase> FonteEmMemoria::Esquema() {
    vagas_.OutraLeitura();
    std::vector<TabelaDaBase> tabelas;
    for (const char* nome : kTabelasDeVendas) {
        TabelaDaBase t{nome, {}, {}};
        for (const NomeDeColuna& c : kColunasPrometidas)
            if (t.nome == c.tabela) t.colunas.push_back(c.coluna);
        // With semOpcionais the optional columns are missing from the listing, in step with the
        // reads that then leave valTotal and numItem unset.
        if (!semOpcionais)
            for (ColunaOpcional o : kColunasOpcionais)
                if (t.nome == NomeDaColunaOpcional(o).tabela) t.colunas.push_back(NomeDaColunaOpcional(o).coluna);
        tabelas.push_back(std::move(t));
    }
    return tabelas;
}

std::vector<std::string> FonteEmMemoria::NumerosDeFabricacao() {
    vagas_.OutraLeitura();
    std::vector<std::string> numeros;
    for (const LinhaReducao& r : reducoes) numeros.push_back(r.numFabricacao);
    std::stable_sort(numeros.begin(), numeros.end(),
                     [](const std::string& a, const std::string& b) { return Chave(a) < Chave(b); });
    // std::unique drops only neighbours, so the sort above must use the same key as MesmoTexto.
    // "PT01" and "pt01 " give one entry, in the spelling that comes first in the table.
    numeros.erase(std::unique(numeros.begin(), numeros.end(), MesmoTexto), numeros.end());
    return numeros;
}

CuponsDoDia FonteEmMemoria::ContarCuponsDoDia(const std::string& serie, std::chrono::year_month_day dia) {
    vagas_.OutraLeitura();
    CuponsDoDia c;
    // A printer is known if a reduction or a document names it, on whatever day, so a day without
    // coupons can be told from an unknown printer.
    c.ecfConhecido = std::any_of(reducoes.begin(), reducoes.end(),
                                 [&](const LinhaReducao& r) { return MesmoTexto(r.numFabricacao, serie); }) ||
                     std::any_of(movimentacao.begin(), movimentacao.end(), [&](const LinhaMovimentacao& m) {
                         return m.numFabricacao && MesmoTexto(*m.numFabricacao, serie);
                     });
    // Without the optional columns no coupons are counted, and cupons keeps its initial value.
    if (semOpcionais) return c;
    // The COO after the printer's last reduction before the day and before its first one after it.
    int depoisDe = -1, antesDe = 2147483647;
    for (const LinhaReducao& r : reducoes) {
        if (!MesmoTexto(r.numFabricacao, serie)) continue;
        // Reductions of the day itself set no bound. The starting values let in COOs from 0 up
        // when no earlier or later reduction exists.
        if (r.dtMovimento < dia) depoisDe = std::max(depoisDe, r.COO);
        if (r.dtMovimento > dia) antesDe = std::min(antesDe, r.COO);
    }
    // Only the type is checked here, so coupons marked "M" count too, unlike in Selecionado. Both
    // the COO bounds and the date must fit.
    c.cupons = std::count_if(movimentacao.begin(), movimentacao.end(), [&](const LinhaMovimentacao& m) {
        return m.numFabricacao && MesmoTexto(*m.numFabricacao, serie) && Igual(m.tpNota, "CF") == true &&
               m.numNF > depoisDe && m.numNF < antesDe && m.dtMovimento == dia;
    });
    return c;
}

// Throws only while no search has been made; after a search that found nothing it gives zeros.
Totais FonteEmMemoria::TotaisDaReducao() {
    if (!totaisAtuais_) throw Erro("Field not found: no reduction was looked for");
    return *totaisAtuais_;
}

// proxima_ counts from 1: 0 stands before the first row and size + 1 after the last. With two rows
// the calls give true, true, false, and further calls stay false, because it does not grow past
// size + 1.
bool FonteEmMemoria::Linhas::Proxima() {
    ficha_.Conferir();
    if (proxima_ <= linhas_.size()) ++proxima_;
    if (proxima_ <= linhas_.size()) return true;
    ficha_.AoFim();
    return false;
}

// Refuses to read before the first Proxima and after the one that gave false; in between, the
// current row is at proxima_ - 1.
const FonteEmMemoria::Linha& FonteEmMemoria::Linhas::Atual() const {
    ficha_.Conferir();
    if (proxima_ == 0 || proxima_ > linhas_.size()) throw std::logic_error("a cursor read with no current row");
    return linhas_[proxima_ - 1];
}

CursorDeItens& FonteEmMemoria::AbrirItens(const std::string& serie, FaixaCoo faixa) {
    const std::vector<const LinhaMovimentacao*> faixaDocs = DocumentosDaFaixa(serie, faixa);
    std::vector<Linha> linhas;
    // Holds the CCFs with their NULLs, because the row itself stores 0 for NULL and the sort must
    // put a NULL before a real 0.
    std::vector<std::optional<std::int64_t>> ccfs;
    for (const LinhaItem& i : itens) {
        const LinhaMovimentacao& m = Movimento(i.idMovimentacao);
        // Comparing addresses works because both pointers lead to elements of movimentacao, which
        // does not change here.
        if (std::find(faixaDocs.begin(), faixaDocs.end(), &m) == faixaDocs.end() || !Selecionado(m)) continue;
        Linha l;
        l.ccf = m.CCF.value_or(0);
        l.valores = ValoresDaLinha(&i, m).valores;
        linhas.push_back(l);
        ccfs.push_back(m.CCF);
    }
    std::vector<std::size_t> ordem(linhas.size());
    for (std::size_t k = 0; k < ordem.size(); ++k) ordem[k] = k;
    // Sorts indices, so that rows and CCFs stay paired; items of equal CCF keep their table order.
    std::stable_sort(ordem.begin(), ordem.end(),
                     [&](std::size_t a, std::size_t b) { return Ordem(ccfs[a]) < Ordem(ccfs[b]); });
    std::vector<Linha> ordenadas;
    for (std::size_t k : ordem) ordenadas.push_back(linhas[k]);
    // The new cursor takes the place of the one opened before, so a reference from an earlier
    // AbrirItens must no longer be used.
    itensAbertos_.emplace(Linhas(vagas_.AbrirItens(), std::move(ordenadas)));
    return *itensAbertos_;
}

// Gives one row for each selected document, with or without items, in the CCF order of AbrirItens.
// Only ccf is filled, with 0 for NULL.
CursorDeCupons& FonteEmMemoria::AbrirCupons(const std::string& serie, FaixaCoo faixa) {
    std::vector<const LinhaMovimentacao*> docs;
    for (const LinhaMovimentacao* m : DocumentosDaFaixa(serie, faixa))
        if (Selecionado(*m)) docs.push_back(m);
    std::stable_sort(docs.begin(), docs.end(), [](const LinhaMovimentacao* a, const LinhaMovimentacao* b) {
        return Ordem(a->CCF) < Ordem(b->CCF);
    });
    std::vector<Linha> linhas;
    for (const LinhaMovimentacao* m : docs) {
        Linha l;
        l.ccf = m->CCF.value_or(0);
        linhas.push_back(l);
    }
    cuponsAbertos_.emplace(Linhas(vagas_.AbrirCupons(), std::move(linhas)));
    return *cuponsAbertos_;
}

// Joins documents to their items for three of the cursors. Documents marked "M" are kept and told
// apart by estadoSelecionado, and soFiscais drops those whose type is not "CF".
std::vector<FonteEmMemoria::Linha> FonteEmMemoria::LinhasDosDocumentos(const std::string& serie, FaixaCoo faixa,
                                                                       bool soFiscais) const {
    std::vector<const LinhaMovimentacao*> docs = DocumentosDaFaixa(serie, faixa);
    if (soFiscais) std::erase_if(docs, [](const LinhaMovimentacao* m) { return Igual(m->tpNota, "CF") != true; });
    std::stable_sort(docs.begin(), docs.end(), [](const LinhaMovimentacao* a, const LinhaMovimentacao* b) {
        // Documents of equal CCF are ordered by idMovimentacao, so that the rows of two coupons
        // sharing a number do not mix.
        return std::pair(Ordem(a->CCF), a->idMovimentacao) < std::pair(Ordem(b->CCF), b->idMovimentacao);
    });
    std::vector<Linha> linhas;
    for (const LinhaMovimentacao* m : docs) {
        std::vector<const LinhaItem*> doDocumento;
        for (const LinhaItem& i : itens)
            if (i.idMovimentacao == m->idMovimentacao) doDocumento.push_back(&i);
        std::stable_sort(doDocumento.begin(), doDocumento.end(),
                         [](const LinhaItem* a, const LinhaItem* b) { return a->idItem < b->idItem; });
        // Lets a test receive a document's items in falling idItem, to see whether a reader
        // depends on their order.
        if (itensDeTrasParaFrente) std::reverse(doDocumento.begin(), doDocumento.end());
        // A null item stands for a document without items, which so still gives one row, as a LEFT
        // JOIN would.
        if (doDocumento.empty()) doDocumento.push_back(nullptr);
        for (const LinhaItem* i : doDocumento) {
            Linha l;
            l.idMovimentacao = m->idMovimentacao;
            l.ccf = m->CCF.value_or(0);
            l.coo = m->numNF;
            l.tpNota = *Char(m->tpNota);
            l.stMov = Char(m->stMov);
            // The listing's two conditions, each NULL read as false.
            if (!semOpcionais) l.valTotal = m->valTotal;
            l.tipoSelecionado = Igual(m->tpNota, "CF") == true;
            l.estadoSelecionado = Nao(Igual(m->stMov, "M")) == true;
            l.temItem = i != nullptr;
            l.idItem = i ? i->idItem : 0;
            const Valores v = ValoresDaLinha(i, *m);
            l.valores = v.valores;
            l.contaComo = v.contaComo;
            l.valorDoItem = v.valorDoItem;
            if (i && i->subTotal) l.subTotal = MoedaLida(*Exata(i->subTotal));
            // These columns keep their NULLs, while l.valores shows zero for them; without an item
            // they stay unset.
            if (i) {
                l.idProduto = i->idProduto;
                l.qtde = i->qtde;
                for (ColunaItem c :
                     {ColunaItem::valUn, ColunaItem::valDesconto, ColunaItem::valAcrecimo, ColunaItem::qtde})
                    l.colunas[static_cast<int>(c)] = ColunaDe(*i, c);
                l.cancelado = Char(i->cancelado);
                if (!semOpcionais) l.numItem = i->numItem;
            }
            // The same checksum that TravarDocumentos counts for this row.
            l.marca = MarcaDaLinha(*m, i);
            linhas.push_back(l);
        }
    }
    return linhas;
}

// This cursor, the plan's and the fiscal coupons' each have their own place, so opening one does
// not replace another. All three ask vagas_ for an item read.
CursorDeDocumentos& FonteEmMemoria::AbrirDocumentos(const std::string& serie, FaixaCoo faixa) {
    documentosAbertos_.emplace(Linhas(vagas_.AbrirItens(), LinhasDosDocumentos(serie, faixa, false)));
    return *documentosAbertos_;
}

CursorDoPlano& FonteEmMemoria::AbrirDocumentosDoPlano(const std::string& serie, FaixaCoo faixa) {
    planoAberto_.emplace(Linhas(vagas_.AbrirItens(), LinhasDosDocumentos(serie, faixa, false)));
    return *planoAberto_;
}

CursorDeCuponsFiscais& FonteEmMemoria::AbrirCuponsFiscais(const std::string& serie, FaixaCoo faixa) {
    fiscaisAbertos_.emplace(Linhas(vagas_.AbrirItens(), LinhasDosDocumentos(serie, faixa, true)));
    return *fiscaisAbertos_;
}

// Computes what the row's values would be with the new columns, on a copy, so the stored item does
// not change. The first row with the id is used.
ValoresDoItem FonteEmMemoria::ValoresComTrocas(IdItem idItem,
                                               const std::vector<std::pair<ColunaItem, Currency>>& trocas) {
    vagas_.OutraLeitura();
    const std::int64_t id = idItem.valor;
    for (const LinhaItem& i : itens) {
        if (i.idItem != id) continue;
        LinhaItem trocado = i;
        for (const auto& [coluna, valor] : trocas) {
            // The flag is stored as text and arrives as money, so it is converted; ColunaDe would
            // throw for it.
            if (coluna == ColunaItem::cancelado) trocado.cancelado = TextoDoCancelado(valor);
            else ColunaDe(trocado, coluna) = valor;
        }
        return ValoresDaLinha(&trocado, Movimento(i.idMovimentacao)).valores;
    }
    // No row: the values read as NULL, which no number converts from.
    Variant().ToDouble();
    return {};
}

std::vector<ValoresDoItem> FonteEmMemoria::ValoresDosItens(const std::vector<ItemComTrocas>& pedidos) {
    vagas_.OutraLeitura();
    std::vector<ValoresDoItem> valores;
    for (const ItemComTrocas& i : pedidos) valores.push_back(ValoresComTrocas(i.idItem, i.trocas));
    return valores;
}

bool FonteEmMemoria::ItensTransacionais() {
    vagas_.OutraLeitura();
    return transacional;
}

void FonteEmMemoria::IniciarGravacao() {
    vagas_.OutraLeitura();
    // Without transacional no copy is kept, and ReverterGravacao then leaves the writes in place,
    // as a table without transactions does.
    if (transacional) antesDaGravacao_ = itens;
}

// Drops the copy, so a revert that comes later undoes nothing.
void FonteEmMemoria::ConfirmarGravacao() {
    vagas_.OutraLeitura();
    antesDaGravacao_.reset();
}

void FonteEmMemoria::ReverterGravacao() noexcept {
    vagas_.OutraLeitura();
    // Puts back the whole table, which undoes items added since the start as well as changed
    // columns.
    if (antesDaGravacao_) itens = std::move(*antesDaGravacao_);
    antesDaGravacao_.reset();
}

std::optional<int> FonteEmMemoria::CasasDaColuna(ColunaItem coluna) {
    vagas_.OutraLeitura();
    return casas[static_cast<int>(coluna)];
}

// Writes only where the row still holds antigo, and returns the rows changed, 1 or 0. A 0 means
// that the id is unknown or the value is different by now; a NULL matches no old value. At most
// one row is written, even when ids repeat.
std::uint64_t FonteEmMemoria::Gravar(IdItem idItem, ColunaItem coluna, Currency antigo, Currency novo) {
    vagas_.OutraLeitura();
    if (coluna == ColunaItem::cancelado) {
        for (LinhaItem& i : itens) {
            if (i.idItem != idItem.valor || !i.cancelado || !MesmoTexto(*i.cancelado, TextoDoCancelado(antigo)))
                continue;
            i.cancelado = TextoDoCancelado(novo);
            return 1;
        }
        return 0;
    }
    // A DECIMAL of twelve digits with the column's decimals; the server rounds half away from zero.
    const std::optional<int> c = casas[static_cast<int>(coluna)];
    // passo is one unit of the column's last decimal: 100 for two decimals. 1.2350 has a count of
    // 12350, and (12350 + 50) / 100 * 100 gives 12400, or 1.24; the negative branch gives -1.24
    // for -1.2350. Without a set number of decimals nothing is rounded.
    std::int64_t passo = 1;
    for (int k = c.value_or(4); k < 4; ++k) passo *= 10;
    std::int64_t n = novo.Count();
    n = (n >= 0 ? (n + passo / 2) / passo : (n - passo / 2) / passo) * passo;
    // Twelve nines are the largest count at four decimals, 99999999.9999. Each decimal fewer moves
    // a digit before the point, so two decimals allow 9999999999.99 and the limit gets two more
    // nines.
    std::int64_t limite = 999999999999;
    for (int k = c.value_or(4); k < 4; ++k) limite = limite * 10 + 9;
    // Tested after rounding, which can itself carry a value over the limit, and before a row is
    // looked for, so an unknown id fails here too.
    if (c && (n > limite || n < -limite))
        throw Erro(std::string("SQL Error: Out of range value for column '") + NomeDaColuna(coluna) + "' at row 1",
                   TipoErro::Sql, 1264);
    const std::int64_t id = idItem.valor;
    for (LinhaItem& i : itens) {
        std::optional<Currency>& v = ColunaDe(i, coluna);
        if (i.idItem != id || !v || *v != antigo) continue;
        v = Currency::FromCount(n);
        return 1;
    }
    return 0;
}

std::vector<PrecoVisto> FonteEmMemoria::PrecosAnteriores(const std::string& serie, std::chrono::year_month_day dia,
                                                         int dias, int cooAntes,
                                                         const std::vector<std::int64_t>& produtos) {
    vagas_.OutraLeitura();
    // Going through sys_days lets the subtraction cross months: 30 days before 13/01/2017 is
    // 14/12/2016.
    const std::chrono::year_month_day inicio{std::chrono::sys_days(dia) - std::chrono::days(dias)};
    // The COO after the printer's last reduction before the first day.
    const LinhaReducao* ultima = nullptr;
    for (const LinhaReducao& r : reducoes)
        if (MesmoTexto(r.numFabricacao, serie) && r.dtMovimento < inicio &&
            (!ultima || r.dtMovimento > ultima->dtMovimento))
            ultima = &r;
    // The period is bounded by COO and not by the documents' dates: from after the last reduction
    // before inicio, or 0 without one, to just before cooAntes.
    const FaixaCoo faixa{ultima ? ultima->COO + 1 : 0, cooAntes - 1};
    std::vector<PrecoVisto> precos;
    for (const LinhaItem& i : itens) {
        if (!i.valUn || std::find(produtos.begin(), produtos.end(), i.idProduto) == produtos.end() ||
            !DoDia(i, serie, faixa))
            continue;
        // One entry for each pair of product and price, in the order first met, counting its
        // lines. A product sold at 1.50 twice and at 2.40 once gives two entries, with 2 and 1.
        auto visto = std::find_if(precos.begin(), precos.end(), [&](const PrecoVisto& p) {
            return p.idProduto == i.idProduto && p.valUn == *i.valUn;
        });
        if (visto == precos.end()) precos.push_back({i.idProduto, *i.valUn, 1});
        else ++visto->linhas;
    }
    return precos;
}

// Takes no lock in memory; it only computes the mark, from the printer and range.
std::string FonteEmMemoria::TravarDadosDoDia(const DiaDeEcf& dia, FaixaCoo faixa) {
    return MarcaDosDados(dia.serie, faixa);
}

std::string FonteEmMemoria::MarcaDosDados(const std::string& serie, FaixaCoo faixa) {
    // The types come from the same range, so the filter in TravarDocumentos lets through each
    // document there.
    return TextoDaMarca(TravarDocumentos(serie, {faixa}, Tipos(serie, faixa)));
}

std::vector<std::string> FonteEmMemoria::TravarReducao(const DiaDeEcf& dia, FaixaCoo faixa) {
    return Tipos(dia.serie, faixa);
}

// Lists each type once, comparing by Chave, in the spelling of the first document that has it.
std::vector<std::string> FonteEmMemoria::Tipos(const std::string& serie, FaixaCoo faixa) {
    vagas_.OutraLeitura();
    std::vector<std::string> tipos;
    for (const LinhaMovimentacao* m : DocumentosDaFaixa(serie, faixa))
        if (std::none_of(tipos.begin(), tipos.end(),
                         [&](const std::string& t) { return Chave(t) == Chave(m->tpNota); }))
            tipos.push_back(m->tpNota);
    return tipos;
}

// Counts one checksum for each item and one for a document without items, so adding or removing an
// empty document also changes what is counted. Ranges must not overlap, or their shared documents
// are counted twice.
ParteDaMarca FonteEmMemoria::TravarDocumentos(const std::string& serie, const std::vector<FaixaCoo>& faixas,
                                              const std::vector<std::string>& tipos) {
    vagas_.OutraLeitura();
    ParteDaMarca p;
    for (const FaixaCoo& faixa : faixas)
        for (const LinhaMovimentacao* m : DocumentosDaFaixa(serie, faixa)) {
            if (std::none_of(tipos.begin(), tipos.end(),
                             [&](const std::string& t) { return Chave(t) == Chave(m->tpNota); }))
                continue;
            bool comItem = false;
            for (const LinhaItem& i : itens)
                if (i.idMovimentacao == m->idMovimentacao) {
                    comItem = true;
                    p.Contar(MarcaDaLinha(*m, &i));
                }
            if (!comItem) p.Contar(MarcaDaLinha(*m, nullptr));
        }
    return p;
}

// Compares further rows of the same id with the first one. Here NULL equals NULL, unlike in SQL,
// and the flag is compared as stored, so "N" and "n" differ. An unknown id leaves linhas at its
// initial value.
LinhasDoItem FonteEmMemoria::ContarLinhasDoItem(IdItem idItem) {
    vagas_.OutraLeitura();
    const std::int64_t id = idItem.valor;
    LinhasDoItem l;
    const LinhaItem* primeira = nullptr;
    for (const LinhaItem& i : itens) {
        if (i.idItem != id) continue;
        ++l.linhas;
        if (!primeira) primeira = &i;
        else if (i.idMovimentacao != primeira->idMovimentacao || i.idProduto != primeira->idProduto ||
                 i.qtde != primeira->qtde || i.valUn != primeira->valUn || i.valAcrecimo != primeira->valAcrecimo ||
                 i.valDesconto != primeira->valDesconto || i.subTotal != primeira->subTotal ||
                 i.cancelado != primeira->cancelado)
            l.iguais = false;
    }
    return l;
}

// Day and wait are ignored: the answer depends only on diasTravadosPorOutra, with which a test
// plays another holder of the lock.
bool FonteEmMemoria::TravarDia(const DiaDeEcf&, int) {
    vagas_.OutraLeitura();
    return !diasTravadosPorOutra;
}

void FonteEmMemoria::LiberarDia(const DiaDeEcf&) noexcept { vagas_.OutraLeitura(); }

void FonteEmMemoria::IniciarLeitura() { vagas_.OutraLeitura(); }

// Changes no table, and leaves a kept copy of the items and the last totals as they were.
void FonteEmMemoria::Reconectar() { vagas_.OutraLeitura(); }

// Applies DocumentosDaFaixa's test and Selecionado to the document of one item; an item without a
// document makes Movimento throw.
bool FonteEmMemoria::DoDia(const LinhaItem& i, const std::string& serie, FaixaCoo faixa) const {
    const LinhaMovimentacao& m = Movimento(i.idMovimentacao);
    return m.numFabricacao && MesmoTexto(*m.numFabricacao, serie) && m.numNF >= faixa.cooInicial &&
           m.numNF <= faixa.cooFinal && Selecionado(m);
}

// Returns each row with the id, also those outside the printer or range, with DoDia telling which
// belong. An unknown id gives an empty list. The flag goes through CanceladoDe because ColunaDe
// throws for it.
std::vector<LinhaDoItem> FonteEmMemoria::LerItem(IdItem idItem, ColunaItem coluna, const std::string& serie,
                                                 FaixaCoo faixa) {
    vagas_.OutraLeitura();
    const std::int64_t id = idItem.valor;
    std::vector<LinhaDoItem> linhas;
    for (LinhaItem& i : itens)
        if (i.idItem == id)
            linhas.push_back({coluna == ColunaItem::cancelado ? CanceladoDe(i) : ColunaDe(i, coluna),
                              DoDia(i, serie, faixa)});
    return linhas;
}
