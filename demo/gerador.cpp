// Writes the data of the demo point-of-sale database "quiralo_s" as SQL on standard output.
//
// Each day comes about as it does at a checkout: the coupons are sold, the printer brings every
// item value to the cent by its own rule and adds it to its totals, and the end-of-day reduction
// records those totals. The database keeps its own copy of the coupons, and only that copy gets
// the faults seeded for the day. Standard error receives what "Filtrar" should show for each day.
// Each printer's electronic file holds the month as the printer recorded it: the true sales,
// before the database's faults. The manifest (manifesto.json) holds the same facts for the tests:
// for each printer-day what "Filtrar" shows by each rule, and every way the database's copy differs
// from the printer's, found by comparing the two, so that no figure of the demo is typed twice.
//
//   gerador_demo [--arquivos DIR]  the SQL on standard output; with DIR, the printers' files and
//                                  the manifest there
//   gerador_demo --conferir FILE   fails when FILE, or the printers' files or the manifest beside
//                                  it, differ from what it would write

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Erro.h"
#include "EscritorEcf.h"

namespace {

using Json = nlohmann::ordered_json;
using Centavos = std::int64_t;
// A quantity in thousandths times a price in cents: an exact amount in hundred-thousandths.
using Fino = std::int64_t;

enum class Regra { Arredondamento, Truncamento };

Regra Outra(Regra r) { return r == Regra::Arredondamento ? Regra::Truncamento : Regra::Arredondamento; }

[[noreturn]] void Falhar(const std::string& motivo) {
    std::cerr << "gerador_demo: " << motivo << "\n";
    std::exit(1);
}

// The printer's rule from an exact amount to cents: cut, or round with an exact half going to the
// even cent.
Centavos ParaCentavos(Fino v, Regra r) {
    if (v < 0) Falhar("negative item amount");
    Centavos c = v / 1000;
    const Fino resto = v % 1000;
    if (r == Regra::Arredondamento && (resto > 500 || (resto == 500 && c % 2 == 1))) ++c;
    return c;
}

struct Produto {
    int id;
    Centavos preco;
    bool pesado;
    const char* totalizador;
    const char* descricao;  // as the printer prints it: plain ASCII
};

const std::vector<Produto> kProdutos = {
    {1001, 1790, false, "01T1800", "ARROZ TIPO 1 5KG"},
    {1002, 749, false, "01T1800", "FEIJAO CARIOCA 1KG"},
    {1003, 1298, false, "01T1800", "CAFE TORRADO E MOIDO 500G"},
    {1004, 1439, false, "02T1200", "ACUCAR CRISTAL 5KG"},
    {1005, 379, false, "I1", "LEITE UHT INTEGRAL 1L"},
    {1006, 629, false, "01T1800", "OLEO DE SOJA 900ML"},
    {1007, 345, false, "01T1800", "MACARRAO ESPAGUETE 500G"},
    {1008, 299, false, "F1", "BISCOITO RECHEADO 140G"},
    {1009, 799, false, "F1", "REFRIGERANTE 2L"},
    {1010, 289, false, "F1", "CERVEJA LATA 350ML"},
    {1011, 199, false, "01T1800", "DETERGENTE 500ML"},
    {1012, 990, false, "01T1800", "SABAO EM PO 1KG"},
    {1013, 1290, false, "01T1800", "PAPEL HIGIENICO 12 ROLOS"},
    {1014, 249, false, "F1", "AGUA MINERAL 1,5L"},
    {2001, 1190, true, "I1", "PAO FRANCES KG"},
    {2002, 3990, true, "01T1800", "QUEIJO MUCARELA KG"},
    {2003, 2990, true, "01T1800", "PRESUNTO COZIDO KG"},
    {2004, 499, true, "I1", "BANANA PRATA KG"},
    {2005, 649, true, "I1", "TOMATE KG"},
    {2006, 2790, true, "02T1200", "CARNE MOIDA KG"},
    {2007, 1249, true, "02T1200", "FRANGO RESFRIADO KG"},
};

const Produto& ProdutoDe(int id) {
    for (const Produto& p : kProdutos)
        if (p.id == id) return p;
    Falhar("unknown product " + std::to_string(id));
}
const int kUnitarios = 14;  // the first ones, sold by the unit

// splitmix64: the same numbers on every machine and compiler, unlike the standard distributions.
class Sorteio {
public:
    explicit Sorteio(std::uint64_t semente) : s_(semente) {}
    int Entre(int de, int ate) {
        std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return de + static_cast<int>(z % static_cast<std::uint64_t>(ate - de + 1));
    }
    bool Chance(int porCento) { return Entre(1, 100) <= porCento; }

private:
    std::uint64_t s_;
};

struct Item {
    int idProduto;
    int qtde;  // thousandths
    Centavos valUn;
    Centavos acrescimo = 0;
    Centavos desconto = 0;
    bool cancelado = false;
    const char* totalizador;

    Fino Produto() const { return Fino{qtde} * valUn; }
};

struct Cupom {
    int coo;
    int ccf;
    int segundos;  // time of day
    bool cancelado = false;
    std::vector<Item> itens;
};

struct Impressora {
    int idEcf;
    const char* numero;
    Regra regra;
    int crz;  // of the last reduction
    int coo;  // of the last document
    int ccf;  // of the last coupon
    Centavos gt;
    std::optional<int> cooUltimaReducao = {};  // of the last reduction that the database holds of it
    std::vector<Cupom> semReducao = {};        // sold on days whose reduction the database lacks, since its last one
    std::vector<std::string> diasSemReducao = {};  // those days
    EscritorEcf* arquivo = nullptr;                // its electronic file, when one is written
};

enum class Caso {
    Comum,
    PrimeiraReducao,
    ConfereTudo,
    SoArredondamento,
    CupomCancelado,
    DiferencasEmTudo,
    CuponsFaltando,
    CupomPerdido,
    DescontoPerdido,
    ReducaoNaOutraRegra,
    ReducaoPerdida
};

struct Dia {
    Impressora* ecf;
    int ano, mes, dia;
    Caso caso;
    bool pesados;  // whether the checkout sells by weight that day
};

struct Totais {
    Centavos bruto = 0, canc = 0, desc = 0, acres = 0, liquido = 0;
    bool operator==(const Totais&) const = default;
};

// The reduction's totals, summed the way the printer sums them: the item's line total to the cent
// by the printer's rule, the surcharge and discount already in cents.
struct Reducao {
    Totais totais;
    std::map<std::string, Centavos> porAliquota;
};

Reducao ReducaoDoDia(const std::vector<Cupom>& cupons, Regra regra) {
    Reducao r;
    for (const Cupom& c : cupons)
        for (const Item& i : c.itens) {
            const Centavos bruto = ParaCentavos(i.Produto(), regra) + i.acrescimo;
            r.totais.bruto += bruto;
            if (c.cancelado || i.cancelado) {
                r.totais.canc += bruto;
            } else {
                r.totais.desc += i.desconto;
                r.totais.acres += i.acrescimo;
                r.porAliquota[i.totalizador] += bruto - i.desconto;
            }
        }
    r.totais.liquido = r.totais.bruto - r.totais.canc - r.totais.desc;
    return r;
}

// What "Filtrar" adds up from the database copy: each of the five values of an item brought to the
// cent on its own, in the chosen mode.
Totais TotaisDoBanco(const std::vector<Cupom>& cupons, Regra modo) {
    Totais t;
    for (const Cupom& c : cupons)
        for (const Item& i : c.itens) {
            const Fino bruto = i.Produto() + i.acrescimo * 1000;
            t.bruto += ParaCentavos(bruto, modo);
            if (c.cancelado || i.cancelado) {
                t.canc += ParaCentavos(bruto, modo);
            } else {
                t.desc += i.desconto;
                t.acres += i.acrescimo;
                t.liquido += ParaCentavos(bruto - i.desconto * 1000, modo);
            }
        }
    return t;
}

std::string Decimais(std::int64_t v, int casas, char separador) {
    std::int64_t escala = 1;
    for (int k = 0; k < casas; ++k) escala *= 10;
    const std::int64_t m = v < 0 ? -v : v;
    std::string fracao = std::to_string(m % escala);
    fracao.insert(0, static_cast<std::size_t>(casas) - fracao.size(), '0');
    return (v < 0 ? "-" : "") + std::to_string(m / escala) + separador + fracao;
}

std::string Dinheiro(Centavos c) { return Decimais(c, 2, '.'); }

// A money amount as the window writes it: every decimal it has and no more, with ",".
std::string TextoDaJanela(Centavos c) {
    std::string t = Decimais(c, 2, ',');
    while (t.back() == '0') t.pop_back();
    if (t.back() == ',') t.pop_back();
    return t == "-0" ? "0" : t;
}

std::string Hora(int segundos) {
    char t[16];
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", segundos / 3600, segundos / 60 % 60, segundos % 60);
    return t;
}

std::string Data(const Dia& d) {
    char t[16];
    std::snprintf(t, sizeof t, "%04d-%02d-%02d", d.ano, d.mes, d.dia);
    return t;
}

std::string DataDaJanela(const Dia& d) {
    char t[16];
    std::snprintf(t, sizeof t, "%02d/%02d/%04d", d.dia, d.mes, d.ano);
    return t;
}

std::string Aspas(const char* t) { return t ? std::string("'") + t + "'" : "NULL"; }

// The coupons that the printer issues in one day, with their COO and CCF.
std::vector<Cupom> Vender(const Dia& d, Sorteio& s) {
    Impressora& e = *d.ecf;
    ++e.coo;  // the day opens with a Leitura X, a document with a COO and no coupon
    std::vector<Cupom> cupons;
    int segundos = 8 * 3600 + s.Entre(60, 900);
    const int quantos = s.Entre(18, 26);
    for (int n = 0; n < quantos; ++n) {
        Cupom c{++e.coo, ++e.ccf, segundos, false, {}};
        segundos += s.Entre(120, 1200);
        const int itens = s.Entre(1, 5);
        for (int k = 0; k < itens; ++k) {
            const bool pesado = d.pesados && s.Chance(35);
            const Produto& p = kProdutos[pesado ? s.Entre(kUnitarios, static_cast<int>(kProdutos.size()) - 1)
                                                : s.Entre(0, kUnitarios - 1)];
            const int unidades = s.Entre(1, 10);
            const int qtde = pesado ? s.Entre(150, 2500) : 1000 * (unidades <= 7 ? 1 : unidades <= 9 ? 2 : 3);
            Item i{p.id, qtde, p.preco, 0, 0, false, p.totalizador};
            if (s.Chance(4)) {
                i.cancelado = true;
            } else if (!pesado && s.Chance(8)) {
                i.desconto = i.Produto() / 1000 * s.Entre(5, 10) / 100;
            } else if (!pesado && s.Chance(3)) {
                i.acrescimo = s.Entre(10, 99);
            }
            c.itens.push_back(i);
        }
        cupons.push_back(c);
    }
    return cupons;
}

// The cancelled coupon of the day: its sale is undone whole, and the printer issues a receipt of
// the cancellation right after it, which takes a COO of its own.
void CancelarCupom(std::vector<Cupom>& cupons, Impressora& e) {
    Cupom& c = cupons[cupons.size() / 2];
    c.cancelado = true;
    for (Item& i : c.itens) i.acrescimo = i.desconto = 0;
    for (std::size_t k = cupons.size() / 2 + 1; k < cupons.size(); ++k) ++cupons[k].coo;
    ++e.coo;
}

// The items of completed coupons, with quantity 1, not cancelled, with no discount or surcharge.
std::vector<Item*> ItensSimples(std::vector<Cupom>& cupons) {
    std::vector<Item*> r;
    for (Cupom& c : cupons)
        for (Item& i : c.itens)
            if (!c.cancelado && !i.cancelado && i.qtde == 1000 && i.acrescimo == 0 && i.desconto == 0) r.push_back(&i);
    return r;
}

struct Saida {
    std::ostringstream sql;
    std::ostringstream resumo;
    Json dias = Json::array();  // the manifest's printer-days
    int idReducao = 0, idTotalizador = 0, idMovimentacao = 0, idItem = 0;
};

// What the coupon comes to: its items not cancelled, each to the cent with its surcharge and discount.
Centavos TotalDoCupom(const Cupom& c, Regra regra) {
    Centavos total = 0;
    for (const Item& i : c.itens)
        if (!i.cancelado) total += ParaCentavos(i.Produto(), regra) + i.acrescimo - i.desconto;
    return total;
}

// The idItem of each item row written, by its coupon's COO and its number in the coupon.
using IdsDosItens = std::map<std::pair<int, int>, int>;

IdsDosItens EscreverCupons(Saida& out, const Dia& d, const std::vector<Cupom>& cupons, Regra regra) {
    IdsDosItens ids;
    std::ostringstream movimentos, itens;
    for (const Cupom& c : cupons) {
        const int id = ++out.idMovimentacao;
        const Centavos total = TotalDoCupom(c, regra);
        int numItem = 0;
        for (const Item& i : c.itens) {
            const Centavos linha = ParaCentavos(i.Produto(), regra);
            ids[{c.coo, ++numItem}] = ++out.idItem;
            itens << (itens.tellp() > 0 ? ",\n" : "") << "(" << out.idItem << ", " << id << ", " << numItem << ", "
                  << i.idProduto << ", " << Decimais(i.qtde, 3, '.') << ", " << Decimais(i.valUn * 100, 4, '.') << ", "
                  << Dinheiro(i.acrescimo) << ", " << Dinheiro(i.desconto) << ", " << Dinheiro(linha) << ", "
                  << (i.cancelado ? "'S'" : "'N'") << ")";
        }
        movimentos << (movimentos.tellp() > 0 ? ",\n" : "") << "(" << id << ", 'CF', " << Aspas(d.ecf->numero) << ", "
                   << c.coo << ", " << c.ccf << ", '" << Data(d) << "', '" << Hora(c.segundos) << "', "
                   << Dinheiro(total) << ", " << (c.cancelado ? "'C'" : "'E'") << ")";
    }
    out.sql << "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, dtMovimento, "
               "hrMovimento, valTotal, stMov) VALUES\n"
            << movimentos.str() << ";\n";
    const std::string linhas = itens.str();
    if (!linhas.empty())
        out.sql << "INSERT INTO itens (idItem, idMovimentacao, numItem, idProduto, qtde, valUn, valAcrecimo, "
                   "valDesconto, subTotal, cancelado) VALUES\n"
                << linhas << ";\n";
    return ids;
}

// An invoice written at the office on the same day: no printer, never part of a reduction.
void EscreverNotaFiscal(Saida& out, const Dia& d, int numero) {
    const int id = ++out.idMovimentacao;
    out.sql << "INSERT INTO movimentacao (idMovimentacao, tpNota, numFabricacao, numNF, CCF, dtMovimento, "
               "hrMovimento, valTotal, stMov) VALUES\n"
            << "(" << id << ", 'NF', NULL, " << numero << ", NULL, '" << Data(d) << "', '10:42:00', 358.00, 'E');\n"
            << "INSERT INTO itens (idItem, idMovimentacao, numItem, idProduto, qtde, valUn, valAcrecimo, "
               "valDesconto, subTotal, cancelado) VALUES\n"
            << "(" << ++out.idItem << ", " << id << ", 1, 1001, 20.000, 17.9000, 0.00, 0.00, 358.00, 'N');\n";
}

// The reduction's partial totalizers: one per tax rate, then the cancellations, discounts and surcharges.
std::vector<std::pair<std::string, Centavos>> Totalizadores(const Reducao& r) {
    std::vector<std::pair<std::string, Centavos>> valores(r.porAliquota.begin(), r.porAliquota.end());
    valores.insert(valores.end(), {{"Can-T", r.totais.canc}, {"DT", r.totais.desc}, {"AT", r.totais.acres}});
    return valores;
}

void EscreverReducao(Saida& out, const Dia& d, const Reducao& r, Centavos gtInicial) {
    const Impressora& e = *d.ecf;
    const int id = ++out.idReducao;
    out.sql << "INSERT INTO reducoes (idReducao, idEcf, numFabricacao, dtMovimento, dtEmissao, CRZ, COO, gt, "
               "gtInicial) VALUES\n"
            << "(" << id << ", " << e.idEcf << ", " << Aspas(e.numero) << ", '" << Data(d) << "', '" << Data(d)
            << " 21:5" << e.idEcf << ":00', " << e.crz << ", " << e.coo << ", " << Dinheiro(e.gt) << ", "
            << Dinheiro(gtInicial) << ");\n";
    const auto valores = Totalizadores(r);
    out.sql << "INSERT INTO totalizadores (idTotalizador, idReducao, codTotalizador, valor) VALUES\n";
    for (std::size_t k = 0; k < valores.size(); ++k)
        out.sql << (k ? ",\n" : "") << "(" << ++out.idTotalizador << ", " << id << ", '" << valores[k].first << "', "
                << Dinheiro(valores[k].second) << ")";
    out.sql << ";\n";
}

DataEcf DataDoArquivo(const Dia& d) {
    return std::chrono::year(d.ano) / std::chrono::month(static_cast<unsigned>(d.mes)) /
           std::chrono::day(static_cast<unsigned>(d.dia));
}

Currency Moeda(Centavos c) { return Currency::FromCount(c * 100); }

// The printer's own records of a day's documents: the reading that opens the day, then every
// coupon with its items as sold. The receipt that cancels a coupon has no record of its own: the
// coupon's record says that it was cancelled.
void ArquivarCupons(const Dia& d, const std::vector<Cupom>& cupons, Regra regra) {
    EscritorEcf* arquivo = d.ecf->arquivo;
    if (!arquivo || cupons.empty()) return;
    const DataEcf dia = DataDoArquivo(d);
    arquivo->Escrever(RegistroE16{1, cupons.front().coo - 1, 0, 0, 0, 0, "LX", dia, HoraEcf(8 * 3600)});
    for (const Cupom& c : cupons) {
        RegistroE14 cupom;
        cupom.numeroUsuario = 1;
        cupom.ccf = c.ccf;
        cupom.coo = c.coo;
        cupom.dataInicio = dia;
        cupom.subtotal = cupom.totalLiquido = Moeda(TotalDoCupom(c, regra));
        cupom.cancelado = c.cancelado;
        arquivo->Escrever(cupom);
        int numItem = 0;
        for (const Item& i : c.itens) {
            const Produto& p = ProdutoDe(i.idProduto);
            RegistroE15 item;
            item.numeroUsuario = 1;
            item.coo = c.coo;
            item.ccf = c.ccf;
            item.numeroItem = ++numItem;
            item.codigo = std::to_string(p.id);
            item.descricao = p.descricao;
            item.quantidade = {i.qtde, 3};
            item.unidade = p.pesado ? "KG" : "UN";
            item.valorUnitario = {i.valUn, 2};
            item.desconto = Moeda(i.desconto);
            item.acrescimo = Moeda(i.acrescimo);
            item.totalLiquido = Moeda(ParaCentavos(i.Produto(), regra) + i.acrescimo - i.desconto);
            item.totalizador = i.totalizador;
            item.cancelamento = i.cancelado ? 'S' : 'N';
            item.arredondamentoOuTruncamento = regra == Regra::Arredondamento ? 'A' : 'T';
            arquivo->Escrever(item);
        }
    }
}

// The printer's record of the reduction just made: its counters and totals, its totalizers in
// code order, and the reduction as a document of its own.
void ArquivarReducao(const Dia& d, const Reducao& r) {
    const Impressora& e = *d.ecf;
    if (!e.arquivo) return;
    const DataEcf dia = DataDoArquivo(d);
    const HoraEcf hora(21 * 3600 + (50 + e.idEcf) * 60);
    e.arquivo->Escrever(RegistroE12{1, e.crz, e.coo, 1, dia, dia, hora, Moeda(r.totais.bruto), 'N'});
    auto valores = Totalizadores(r);
    std::sort(valores.begin(), valores.end());
    for (const auto& [codigo, valor] : valores) e.arquivo->Escrever(RegistroE13{1, e.crz, codigo, Moeda(valor)});
    e.arquivo->Escrever(RegistroE16{1, e.coo, 0, 0, 0, e.crz, "RZ", dia, hora});
}

// "Filtrar"'s gap test over a list of coupon numbers: the first missing number of each gap.
std::vector<int> Lacunas(const std::vector<int>& ccfs) {
    std::vector<int> r;
    for (std::size_t k = 1; k < ccfs.size(); ++k)
        if (ccfs[k - 1] > 0 && ccfs[k] - ccfs[k - 1] > 1) r.push_back(ccfs[k - 1] + 1);
    return r;
}

// What "Filtrar" writes under each total: the reduction's less the items'.
Totais Diferencas(const Totais& ecf, const Totais& itens) {
    return {ecf.bruto - itens.bruto, ecf.canc - itens.canc, ecf.desc - itens.desc, ecf.acres - itens.acres,
            ecf.liquido - itens.liquido};
}

// The coupon numbers that "Filtrar" finds missing with "Cupons Faltando" ticked: while adding the
// items, and then from the coupon list.
struct Faltando {
    std::vector<int> itens, cupons;
};

Faltando CuponsFaltando(const std::vector<Cupom>& banco) {
    std::vector<int> comItens, todos;
    for (const Cupom& c : banco) {
        todos.push_back(c.ccf);
        if (!c.itens.empty()) comItens.push_back(c.ccf);
    }
    return {Lacunas(comItens), Lacunas(todos)};
}

// "Filtrar"'s message boxes of the missing coupons, in the order it shows them.
std::vector<std::string> Mensagens(const Faltando& f) {
    std::vector<std::string> m;
    for (int n : f.itens) m.push_back("Os itens ou o Cupom CCF :" + std::to_string(n) + " Está faltando.");
    for (int n : f.cupons) m.push_back("CCF :" + std::to_string(n) + " Está faltando.");
    return m;
}

void Resumir(Saida& out, const Dia& d, int cooInicial, const Reducao& r, const std::vector<Cupom>& banco) {
    auto linha = [](const Totais& t) {
        return TextoDaJanela(t.bruto) + " | " + TextoDaJanela(t.canc) + " | " + TextoDaJanela(t.desc) + " | " +
               TextoDaJanela(t.acres) + " | " + TextoDaJanela(t.liquido);
    };
    out.resumo << d.ecf->numero << " " << DataDaJanela(d) << "  COO " << cooInicial << " to " << d.ecf->coo - 1
               << "\n  ECF:            " << linha(r.totais) << "\n";
    for (Regra modo : {Regra::Arredondamento, Regra::Truncamento}) {
        const Totais t = TotaisDoBanco(banco, modo);
        out.resumo << (modo == Regra::Arredondamento ? "  Arredondamento: " : "  Truncamento:    ") << linha(t)
                   << "\n    differences:  " << linha(Diferencas(r.totais, t)) << "\n";
    }
    for (const std::string& m : Mensagens(CuponsFaltando(banco))) out.resumo << "  " << m << "\n";
}

const char* Descricao(Caso c) {
    switch (c) {
        case Caso::PrimeiraReducao:
            return "the printer's first reduction: no earlier one, so its COO range starts at 0";
        case Caso::ConfereTudo: return "everything agrees";
        case Caso::SoArredondamento:
            return "items sold by weight: the totals agree only by rounding, as this printer does";
        case Caso::CupomCancelado: return "a cancelled coupon (stMov 'C') and cancelled items (cancelado 'S')";
        case Caso::DiferencasEmTudo:
            return "the database lost 1.50 of a surcharge and of a discount, and two unit prices are too high in it";
        case Caso::CuponsFaltando: return "one coupon lost with its items, and the items of another coupon lost";
        case Caso::CupomPerdido: return "one coupon lost with its items";
        case Caso::DescontoPerdido: return "the database lost the discount of an item";
        case Caso::ReducaoNaOutraRegra: return "the reduction was made by the other rule, not the printer's own";
        case Caso::ReducaoPerdida:
            return "the printer made its reduction, but it never reached the database: its coupons are there, the "
                   "reduction is only in the printer's file";
        case Caso::Comum: break;
    }
    return "an ordinary day";
}

// A completed coupon with no cancelled item, discount or surcharge, from the middle of the day on and
// not the last: losing it changes only the gross and net sales, and its neighbours show the gap.
std::size_t CupomSimples(const std::vector<Cupom>& cupons) {
    for (std::size_t k = cupons.size() / 2; k + 1 < cupons.size(); ++k) {
        bool simples = !cupons[k].cancelado;
        for (const Item& i : cupons[k].itens) simples = simples && !i.cancelado && i.desconto == 0 && i.acrescimo == 0;
        if (simples) return k;
    }
    Falhar("no simple coupon to lose");
}

// Which of the five totals differ: gross sales, cancellations, discounts, surcharges, net sales.
std::vector<bool> Diferem(const Totais& a, const Totais& b) {
    return {a.bruto != b.bruto, a.canc != b.canc, a.desc != b.desc, a.acres != b.acres, a.liquido != b.liquido};
}

const char* NomeDaRegra(Regra r) { return r == Regra::Arredondamento ? "Arredondamento" : "Truncamento"; }

// The manifest's name of a day's seeded fault.
const char* Chave(Caso c) {
    switch (c) {
        case Caso::PrimeiraReducao: return "primeira_reducao";
        case Caso::ConfereTudo: return "confere_tudo";
        case Caso::SoArredondamento: return "so_arredondamento";
        case Caso::CupomCancelado: return "cupom_cancelado";
        case Caso::DiferencasEmTudo: return "diferencas_em_tudo";
        case Caso::CuponsFaltando: return "cupons_faltando";
        case Caso::CupomPerdido: return "cupom_perdido";
        case Caso::DescontoPerdido: return "desconto_perdido";
        case Caso::ReducaoNaOutraRegra: return "reducao_na_outra_regra";
        case Caso::ReducaoPerdida: return "reducao_perdida";
        case Caso::Comum: break;
    }
    return "comum";
}

Json TotaisEmJson(const Totais& t) {
    return {{"vb", Dinheiro(t.bruto)},
            {"canc", Dinheiro(t.canc)},
            {"desc", Dinheiro(t.desc)},
            {"acres", Dinheiro(t.acres)},
            {"liquido", Dinheiro(t.liquido)}};
}

// What "Filtrar" shows of the day by each rule: the reduction's totals, the items', the differences
// and their colours (red where the items add up to less, yellow to more); without a reduction in
// the database, zeros in grey.
Json Filtrar(const std::optional<Reducao>& r, const std::vector<Cupom>& banco) {
    Json j = Json::object();
    for (Regra modo : {Regra::Arredondamento, Regra::Truncamento}) {
        if (!r) {
            j[NomeDaRegra(modo)] = {{"ecf", TotaisEmJson({})},
                                    {"itens", TotaisEmJson({})},
                                    {"diferencas", TotaisEmJson({})},
                                    {"cores", Json(std::vector<std::string>(5, "cinza"))}};
            continue;
        }
        const Totais itens = TotaisDoBanco(banco, modo), dif = Diferencas(r->totais, itens);
        Json cores = Json::array();
        for (Centavos v : {dif.bruto, dif.canc, dif.desc, dif.acres, dif.liquido})
            cores.push_back(v > 0 ? "vermelho" : v < 0 ? "amarelo" : "verde");
        j[NomeDaRegra(modo)] = {{"ecf", TotaisEmJson(r->totais)},
                                {"itens", TotaisEmJson(itens)},
                                {"diferencas", TotaisEmJson(dif)},
                                {"cores", cores}};
    }
    return j;
}

// Every way the database's copy of the day's coupons differs from the printer's, found by comparing
// the two: coupons lost whole, items lost from a coupon it keeps, item values changed (with the
// row's idItem), and the coupons' stored totals that differ with them.
void CompararCopias(Json& dia, const std::vector<Cupom>& impressos, const std::vector<Cupom>& banco, Regra regra,
                    const IdsDosItens& ids) {
    Json perdidos = Json::array(), itensPerdidos = Json::array(), alteracoes = Json::array(), guardados = Json::array();
    for (const Cupom& p : impressos) {
        const auto b = std::find_if(banco.begin(), banco.end(), [&](const Cupom& c) { return c.coo == p.coo; });
        if (b == banco.end()) {
            perdidos.push_back({{"coo", p.coo}, {"ccf", p.ccf}, {"total", Dinheiro(TotalDoCupom(p, regra))}});
            continue;
        }
        if (b->ccf != p.ccf || b->cancelado != p.cancelado || b->itens.size() > p.itens.size())
            Falhar("a coupon changed in a way the manifest does not tell");
        for (std::size_t k = 0; k < p.itens.size(); ++k) {
            const Item& i = p.itens[k];
            const int numero = static_cast<int>(k) + 1;
            if (k >= b->itens.size()) {
                itensPerdidos.push_back({{"coo", p.coo},
                                         {"ccf", p.ccf},
                                         {"item", numero},
                                         {"total",
                                          Dinheiro(ParaCentavos(i.Produto(), regra) + i.acrescimo - i.desconto)}});
                continue;
            }
            const Item& n = b->itens[k];
            if (n.idProduto != i.idProduto || n.qtde != i.qtde || n.cancelado != i.cancelado)
                Falhar("an item changed in a way the manifest does not tell");
            const std::tuple<const char*, Centavos, Centavos> colunas[] = {{"valUn", i.valUn, n.valUn},
                                                                           {"valDesconto", i.desconto, n.desconto},
                                                                           {"valAcrecimo", i.acrescimo, n.acrescimo}};
            for (const auto& [coluna, naImpressora, noBanco] : colunas)
                if (naImpressora != noBanco)
                    alteracoes.push_back({{"id_item", ids.at({p.coo, numero})},
                                          {"coo", p.coo},
                                          {"ccf", p.ccf},
                                          {"item", numero},
                                          {"id_produto", i.idProduto},
                                          {"cancelado", i.cancelado},
                                          {"coluna", coluna},
                                          {"impressora", Dinheiro(naImpressora)},
                                          {"banco", Dinheiro(noBanco)}});
        }
        if (TotalDoCupom(p, regra) != TotalDoCupom(*b, regra))
            guardados.push_back({{"coo", p.coo},
                                 {"ccf", p.ccf},
                                 {"impressora", Dinheiro(TotalDoCupom(p, regra))},
                                 {"banco", Dinheiro(TotalDoCupom(*b, regra))}});
    }
    dia["cupons_perdidos"] = perdidos;
    dia["itens_perdidos"] = itensPerdidos;
    dia["alteracoes"] = alteracoes;
    dia["totais_guardados"] = guardados;
}

// The manifest's facts of a printer-day that every day has. `regraDaReducao`: the rule the printer
// made its reduction by; `faixa`: the reduction's COO range in the database, none where the
// database lacks the reduction.
Json DiaDoManifesto(const Dia& d, Regra regraDaReducao, std::optional<std::pair<int, int>> faixa,
                    const std::vector<Cupom>& cupons) {
    const Impressora& e = *d.ecf;
    Json vistas = {NomeDaRegra(e.regra)};
    if (d.caso == Caso::SoArredondamento || d.caso == Caso::ReducaoNaOutraRegra)
        vistas.push_back(NomeDaRegra(Outra(e.regra)));
    return {{"serie", e.numero},
            {"data", Data(d)},
            {"caso", Chave(d.caso)},
            {"descricao", Descricao(d.caso)},
            {"regra", NomeDaRegra(e.regra)},
            {"regra_da_reducao", NomeDaRegra(regraDaReducao)},
            {"regras_vistas", vistas},
            {"crz", e.crz},
            {"reducao_no_banco", faixa.has_value()},
            {"faixa", faixa ? Json{faixa->first, faixa->second} : Json()},
            {"faixa_no_arquivo", {cupons.front().coo - 1, e.coo - 1}},
            {"cupons", cupons.size()}};
}

void Gerar(Saida& out, Dia& d) {
    Impressora& e = *d.ecf;
    Sorteio s(static_cast<std::uint64_t>(e.idEcf) * 100000000u +
              static_cast<std::uint64_t>(d.ano * 10000 + d.mes * 100 + d.dia));
    const int cooInicial = e.cooUltimaReducao ? *e.cooUltimaReducao + 1 : 0;
    std::vector<Cupom> cupons = Vender(d, s);
    if (d.caso == Caso::CupomCancelado) CancelarCupom(cupons, e);

    // The faults of the database copy; the printer's values of the same items come first.
    std::vector<std::pair<Item*, Item>> mudancas;
    if (d.caso == Caso::DiferencasEmTudo) {
        std::vector<Item*> simples = ItensSimples(cupons);
        if (simples.size() < 4) Falhar("too few simple items for the seeded differences");
        Item* cancelado = nullptr;
        for (Cupom& c : cupons)
            for (Item& i : c.itens)
                if (!cancelado && !c.cancelado && i.cancelado && i.qtde == 1000) cancelado = &i;
        if (!cancelado) {
            cancelado = simples[3];
            cancelado->cancelado = true;
        }
        // Surcharge and discount lost by the same amount, and every row of the day with quantity 1 or
        // more: one "Corrigir" then brings all five totals back.
        simples[0]->acrescimo = 200;
        simples[1]->desconto = 200;
        Item comAcrescimo = *simples[0], comDesconto = *simples[1], vendido = *simples[2], desistido = *cancelado;
        comAcrescimo.acrescimo = 50;
        comDesconto.desconto = 50;
        vendido.valUn += 90;
        desistido.valUn += 35;
        mudancas = {
            {simples[0], comAcrescimo}, {simples[1], comDesconto}, {simples[2], vendido}, {cancelado, desistido}};
    }
    if (d.caso == Caso::DescontoPerdido) {
        Item* comDesconto = nullptr;
        for (Cupom& c : cupons)
            for (Item& i : c.itens)
                if (!comDesconto && !c.cancelado && !i.cancelado && i.desconto > 0) comDesconto = &i;
        if (!comDesconto) Falhar("no discount to lose");
        Item semDesconto = *comDesconto;
        semDesconto.desconto = 0;
        mudancas = {{comDesconto, semDesconto}};
    }

    // The printer's reduction covers the day's coupons: it makes one every day it sells.
    const Regra regra = d.caso == Caso::ReducaoNaOutraRegra ? Outra(e.regra) : e.regra;
    const Reducao r = ReducaoDoDia(cupons, regra);
    const Centavos gtInicial = e.gt;
    e.gt += r.totais.bruto;
    ++e.crz;
    ++e.coo;  // the reduction itself
    ArquivarCupons(d, cupons, regra);
    ArquivarReducao(d, r);
    const std::vector<Cupom> impressos = cupons;

    if (d.caso == Caso::ReducaoPerdida) {
        // The database keeps the coupons and not the reduction: its next reduction's COO range starts
        // after the last reduction it holds, and so holds these coupons too.
        out.sql << "\n-- " << e.numero << ", " << DataDaJanela(d) << ": " << Descricao(d.caso) << "\n";
        const IdsDosItens ids = EscreverCupons(out, d, cupons, e.regra);
        Json dia = DiaDoManifesto(d, regra, std::nullopt, cupons);
        dia["cobre"] = Json::array();
        dia["filtrar"] = Filtrar(std::nullopt, cupons);
        dia["faltando_itens"] = dia["faltando_cupons"] = dia["mensagens"] = Json::array();
        CompararCopias(dia, impressos, cupons, regra, ids);
        out.dias.push_back(dia);
        out.resumo << e.numero << " " << DataDaJanela(d) << "  no reduction in the database: \"Filtrar\" shows zeros; "
                   << "the printer's reduction CRZ " << e.crz << " (COO " << cupons.front().coo - 1 << " to "
                   << e.coo - 1 << ") is only in its file\n";
        e.semReducao.insert(e.semReducao.end(), cupons.begin(), cupons.end());
        e.diasSemReducao.push_back(Data(d));
        return;
    }
    e.cooUltimaReducao = e.coo;

    for (auto& [item, noBanco] : mudancas) *item = noBanco;
    if (d.caso == Caso::CuponsFaltando) {
        std::size_t perdido = 6, semItens = 14;
        auto limpo = [&](std::size_t k) {
            for (const Item& i : cupons[k].itens)
                if (i.cancelado) return false;
            return !cupons[k].cancelado;
        };
        while (!limpo(perdido)) ++perdido;
        while (!limpo(semItens)) ++semItens;
        if (semItens <= perdido + 1 || semItens >= cupons.size()) Falhar("no room for the missing coupons");
        cupons[semItens].itens.clear();
        cupons.erase(cupons.begin() + static_cast<std::ptrdiff_t>(perdido));
    }
    if (d.caso == Caso::CupomPerdido) cupons.erase(cupons.begin() + static_cast<std::ptrdiff_t>(CupomSimples(cupons)));

    std::vector<Cupom> banco = e.semReducao;
    banco.insert(banco.end(), cupons.begin(), cupons.end());
    const bool cobreOutrosDias = !e.semReducao.empty();
    const std::vector<std::string> diasCobertos = e.diasSemReducao;
    e.semReducao.clear();
    e.diasSemReducao.clear();

    // In the printer's own rule, a faulty day differs in the totals of its fault and no other; the day
    // after a lost reduction agrees in its own coupons, and differs by the lost day's.
    const std::vector<bool> diferem = Diferem(r.totais, TotaisDoBanco(banco, e.regra));
    const std::vector<bool> nenhum(5, false);
    const Caso caso = cobreOutrosDias ? Caso::ReducaoPerdida : d.caso;
    switch (caso) {
        case Caso::ReducaoPerdida:
            if (d.caso != Caso::Comum || TotaisDoBanco(cupons, e.regra) != r.totais || diferem == nenhum)
                Falhar("the day after a lost reduction does not differ by the lost day's coupons alone");
            break;
        case Caso::DiferencasEmTudo:
        case Caso::CuponsFaltando: break;
        case Caso::CupomPerdido:
            if (diferem != std::vector<bool>{true, false, false, false, true})
                Falhar("the lost coupon shows in other totals");
            break;
        case Caso::DescontoPerdido:
            if (diferem != std::vector<bool>{false, false, true, false, true})
                Falhar("the lost discount shows in other totals");
            break;
        case Caso::ReducaoNaOutraRegra:
            if (diferem == nenhum || TotaisDoBanco(banco, regra) != r.totais) Falhar("the day agrees by either rule");
            break;
        case Caso::SoArredondamento:
            if (TotaisDoBanco(banco, Regra::Truncamento) == r.totais)
                Falhar("the rounding day agrees by truncation too");
            [[fallthrough]];
        case Caso::Comum:
        case Caso::PrimeiraReducao:
        case Caso::ConfereTudo:
        case Caso::CupomCancelado:
            if (diferem != nenhum) Falhar("an unfaulted day does not agree");
            break;
    }

    out.sql << "\n-- " << e.numero << ", " << DataDaJanela(d) << ", CRZ " << e.crz << ": " << Descricao(d.caso)
            << (cobreOutrosDias ? "; the database's COO range of this reduction also holds the coupons of the day "
                                  "before, whose reduction it lacks"
                                : "")
            << "\n";
    const IdsDosItens ids = EscreverCupons(out, d, cupons, regra);
    if (d.caso == Caso::ConfereTudo) EscreverNotaFiscal(out, d, 1187);
    EscreverReducao(out, d, r, gtInicial);
    Resumir(out, d, cooInicial, r, banco);

    Json dia = DiaDoManifesto(d, regra, std::pair{cooInicial, e.coo - 1}, cupons);
    dia["cobre"] = diasCobertos;
    dia["filtrar"] = Filtrar(r, banco);
    const Faltando faltando = CuponsFaltando(banco);
    dia["faltando_itens"] = faltando.itens;
    dia["faltando_cupons"] = faltando.cupons;
    dia["mensagens"] = Mensagens(faltando);
    CompararCopias(dia, impressos, cupons, regra, ids);
    out.dias.push_back(dia);
}

std::string NomeDoArquivo(const Impressora& e) { return std::string(e.numero) + "_201701.txt"; }

// The manifest as text: one line per fact of a printer-day, so that a change of the data shows in a
// diff as the facts it moves.
std::string Manifesto(const Json& impressoras, const std::vector<std::string>& fechados, const Json& dias) {
    std::string t =
        "{\"impressoras\": " + impressoras.dump() + ",\n\"fechados\": " + Json(fechados).dump() + ",\n\"dias\": [\n";
    for (std::size_t k = 0; k < dias.size(); ++k) {
        t += k ? ",\n{" : "{";
        bool primeiro = true;
        for (const auto& [chave, valor] : dias[k].items()) {
            t += (primeiro ? "" : ",\n ") + Json(chave).dump() + ": ";
            primeiro = false;
            if (!valor.is_object()) {
                t += valor.dump();
                continue;
            }
            // What "Filtrar" shows: a line for each rule.
            std::string membros;
            for (const auto& [nome, membro] : valor.items())
                membros += (membros.empty() ? "{" : ",\n  ") + Json(nome).dump() + ": " + membro.dump();
            t += membros + "}";
        }
        t += "}";
    }
    return t + "\n]}\n";
}

RegistroE01 Identificacao(const Impressora& e) {
    RegistroE01 r;
    r.numeroFabricacao = e.numero;
    r.tipoEcf = "ECF-IF";
    r.marca = "MARCA DEMO";
    r.modelo = std::string("MODELO ") + std::string(e.numero, 2);
    r.versaoSb = "01.00.00";
    r.numeroSequencial = e.idEcf;
    r.cnpj = "11222333000181";
    r.versaoBiblioteca = "01.00.00";
    return r;
}

// The SQL, and what the window should show for each day; with a folder, each printer's file there.
std::pair<std::string, std::string> Gerar(const std::optional<std::filesystem::path>& pasta) {
    // A new printer that rounds, and a printer that truncates and has been in service for two years.
    Impressora dr{1, "DR0911BR000000275349", Regra::Arredondamento, 0, 0, 0, 0};
    Impressora be{2, "BE091310100011207412", Regra::Truncamento, 411, 23870, 21543, 183456721};
    std::optional<EscritorEcf> arquivoDr, arquivoBe;
    if (pasta) {
        dr.arquivo = &arquivoDr.emplace(*pasta / NomeDoArquivo(dr), Identificacao(dr));
        be.arquivo = &arquivoBe.emplace(*pasta / NomeDoArquivo(be), Identificacao(be));
    }
    std::vector<Dia> dias = {
        {&dr, 2017, 1, 9, Caso::PrimeiraReducao, false}, {&dr, 2017, 1, 10, Caso::ConfereTudo, false},
        {&be, 2017, 1, 10, Caso::Comum, true},           {&dr, 2017, 1, 11, Caso::SoArredondamento, true},
        {&be, 2017, 1, 11, Caso::Comum, true},           {&dr, 2017, 1, 12, Caso::CupomCancelado, false},
        {&be, 2017, 1, 12, Caso::Comum, true},           {&dr, 2017, 1, 13, Caso::DiferencasEmTudo, false},
        {&be, 2017, 1, 13, Caso::CuponsFaltando, true},
    };
    // The rest of the month: the store is closed on Sundays, and four days have one fault each.
    const std::map<std::pair<int, int>, Caso> falhas = {{{dr.idEcf, 17}, Caso::CupomPerdido},
                                                        {{be.idEcf, 20}, Caso::DescontoPerdido},
                                                        {{dr.idEcf, 24}, Caso::ReducaoNaOutraRegra},
                                                        {{be.idEcf, 27}, Caso::ReducaoPerdida}};
    std::vector<std::string> fechados;
    for (int dia = 14; dia <= 31; ++dia) {
        using namespace std::chrono;
        if (weekday(sys_days(year(2017) / January / dia)) == Sunday) {
            fechados.push_back(Data({nullptr, 2017, 1, dia, Caso::Comum, false}));
            continue;
        }
        for (Impressora* e : {&dr, &be}) {
            const auto falha = falhas.find({e->idEcf, dia});
            dias.push_back({e, 2017, 1, dia, falha == falhas.end() ? Caso::Comum : falha->second, true});
        }
    }
    Saida out;
    out.sql
        << "-- Data of the demo point-of-sale database \"quiralo_s\": two fiscal printers, several days each.\n"
           "-- Written by demo/gerador.cpp; regenerate it rather than edit it:\n"
           "--   cmake --build build --target gerador_demo && build/demo/gerador_demo --arquivos demo > demo/dados.sql\n"
           "-- Loaded after db/esquema.sql into the database that is current: no CREATE DATABASE, no USE.\n";
    for (Dia& d : dias) Gerar(out, d);
    if (pasta) {
        arquivoDr->Fechar();
        arquivoBe->Fechar();
        Json impressoras = Json::array();
        for (const Impressora* e : {&dr, &be})
            impressoras.push_back({{"serie", e->numero},
                                   {"regra", NomeDaRegra(e->regra)},
                                   {"arquivo", NomeDoArquivo(*e)}});
        std::ofstream(*pasta / "manifesto.json", std::ios::binary) << Manifesto(impressoras, fechados, out.dias);
    }
    return {out.sql.str(), out.resumo.str()};
}

std::string Conteudo(const std::filesystem::path& caminho) {
    std::ifstream arquivo(caminho, std::ios::binary);
    std::ostringstream lido;
    lido << arquivo.rdbuf();
    return lido.str();
}

// Whether the SQL file, and the printers' files and the manifest beside it, are what the generator writes.
void Conferir(const std::filesystem::path& caminhoSql) {
    std::string modelo = (std::filesystem::temp_directory_path() / "gerador_demo-XXXXXX").string();
    if (!mkdtemp(modelo.data())) Falhar("cannot create a temporary folder");
    const std::filesystem::path pasta(modelo);
    const std::string sql = Gerar(pasta).first;
    std::vector<std::string> diferentes;
    if (Conteudo(caminhoSql) != sql) diferentes.push_back(caminhoSql.string());
    for (const auto& gerado : std::filesystem::directory_iterator(pasta)) {
        const std::filesystem::path junto = caminhoSql.parent_path() / gerado.path().filename();
        if (Conteudo(junto) != Conteudo(gerado.path())) diferentes.push_back(junto.string());
    }
    std::filesystem::remove_all(pasta);
    for (const std::string& f : diferentes) std::cerr << "gerador_demo: " << f << " is not what the generator writes\n";
    if (!diferentes.empty()) Falhar("regenerate them: build/demo/gerador_demo --arquivos demo > demo/dados.sql");
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 2 && args[0] == "--conferir") {
            Conferir(args[1]);
            return 0;
        }
        std::optional<std::filesystem::path> pasta;
        if (args.size() == 2 && args[0] == "--arquivos") pasta = args[1];
        else if (!args.empty()) Falhar("usage: gerador_demo [--arquivos DIR] | --conferir FILE");
        const auto [sql, resumo] = Gerar(pasta);
        std::cout << sql;
        std::cerr << resumo;
    } catch (const Erro& e) {
        Falhar(e.Texto());
    }
    return 0;
}
