/*
 * Turns a confrontation into what the windows show: a table model with one row per reduction,
 * another with one row per finding of a level, and the marks for the period table. Both models
 * keep pointers into the Confronto and copy none of its data, so it must stay alive and unchanged
 * until Mostrar receives another one or null. Their data() gives text, colours and hints under
 * Qt's roles, and plain numbers for sorting under kPapelOrdemDoConfronto, where a missing amount
 * gets the lowest number there is.
 */
#include "ModeloConfronto.h"

#include <algorithm>
#include <limits>

#include <QFont>

#include "ModeloPeriodo.h"
#include "Relatorio.h"
#include "Separador.h"
#include "TextosDoConfronto.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString Dinheiro(Currency c) { return Q(DecimalExato(c)); }
QString Faixa(FaixaCoo f) { return QString("%1 a %2").arg(f.cooInicial).arg(f.cooFinal); }

QFont Negrito() {
    QFont f;
    f.setBold(true);
    return f;
}

// The reduction's own findings in a line: "total da redução (VB): 996,17 no arquivo, 826,65 no banco".
QString NaReducao(const DiaConfrontado& d) {
    QStringList partes;
    for (const Achado& a : d.achados) {
        // Findings of coupons and of items have rows of their own in ModeloAchados, so this line
        // leaves them out.
        if (NivelDe(a.tipo) != NivelDoAchado::Reducao) continue;
        QString t = Q(NomeCompletoDoAchado(a));
        const char s = DecimalSeparator();
        // A finding with neither value shows its name alone. With only one of them, the absent
        // side is a dash: "996,17 no arquivo, — no banco".
        if (a.arquivo || a.banco)
            t += QString::fromUtf8(": %1 no arquivo, %2 no banco")
                     .arg(a.arquivo ? Q(TextoDoValor(a, a.arquivo, s)) : QString::fromUtf8("—"),
                          a.banco ? Q(TextoDoValor(a, a.banco, s)) : QString::fromUtf8("—"));
        partes << t;
    }
    return partes.join("; ");
}

// True when at least one finding of the reduction itself moves a total; data() then paints the
// cell "Na redução". A finding of that level that moves none is still in the cell's text, but does
// not colour it.
bool ReducaoExplica(const DiaConfrontado& d) {
    for (const Achado& a : d.achados)
        if (NivelDe(a.tipo) == NivelDoAchado::Reducao && MoveTotais(a)) return true;
    return false;
}

// A date as a day number, which sorts as an integer and is half of the key of a mark.
// ModeloPeriodo::Marca builds its key in the same way, and the two must agree or no mark is found.
qlonglong Julian(std::chrono::year_month_day d) { return ParaQDate(d).toJulianDay(); }

}  // namespace

// The order decides: a reduction absent from one side is reported as missing whatever findings it
// has, and only one present on both sides is judged by its findings.
QString SituacaoDaReducao(const DiaConfrontado& d) {
    if (!d.noBanco) return "falta no banco";
    if (!d.noArquivo) return "falta no arquivo";
    return d.achados.empty() ? "confere" : "difere";
}

QString TextoDoArquivo(const DiaConfrontado& d) {
    const QString situacao = SituacaoDaReducao(d);
    const QString resumo = Q(ResumoDosAchados(d));
    return resumo.isEmpty() ? situacao : situacao + ": " + resumo;
}

ModeloPeriodo::MarcasDoArquivo MarcasDoArquivo(const Confronto& c) {
    // A hint of a busy day names its first findings and counts the rest.
    constexpr std::size_t kNaDica = 12;
    ModeloPeriodo::MarcasDoArquivo marcas;
    for (const DiaConfrontado& d : c.dias) {
        // The first reduction of a printer-day creates an empty mark here, and a later one of the
        // same day gets that same mark back, so the lines below add to it rather than overwrite
        // it.
        ModeloPeriodo::MarcaDoArquivo& m = marcas[{c.serie, Julian(d.dia)}];
        QStringList dica;
        for (std::size_t i = 0; i < d.achados.size() && i < kNaDica; ++i) dica << Q(FraseDoAchado(d.achados[i]));
        // With 15 findings the hint lists 12 and ends in "… e mais 3".
        if (d.achados.size() > kNaDica) dica << QString::fromUtf8("… e mais %1").arg(d.achados.size() - kNaDica);
        if (d.achados.empty()) dica << "confere";
        // The stored totals come after the limit, so none is cut, and they do not make the mark
        // differ.
        for (const Achado& a : d.totaisGuardados) dica << QString::fromUtf8("à parte: ") + Q(FraseDoAchado(a));
        // Two reductions of one day: the day differs when either does.
        m.dica += (m.dica.isEmpty() ? QString() : QString("\n")) + QString("CRZ %1: ").arg(d.crz) + dica.join("\n");
        // Reads m.difere as the earlier reductions of the day left it, so it must come before the
        // update below. A "confere" gives way to a later "difere", a "difere" is kept when a later
        // reduction has no findings, and two reductions with findings are joined by "; ".
        if (m.texto.isEmpty() || !m.difere) m.texto = TextoDoArquivo(d);
        else if (!d.achados.empty()) m.texto += "; " + TextoDoArquivo(d);
        m.difere = m.difere || !d.achados.empty();
    }
    return marcas;
}

// The pointer changes inside the reset, so views drop their old rows and indexes with it. Null
// empties the table, as rowCount then gives 0.
void ModeloReducoesConfrontadas::Mostrar(const Confronto* c) {
    beginResetModel();
    c_ = c;
    endResetModel();
}

// Gives null without a confrontation or for a row outside it, which data() answers with an empty
// value. The pointer is into the Confronto and lasts no longer than it does.
const DiaConfrontado* ModeloReducoesConfrontadas::Dia(int linha) const {
    if (!c_ || linha < 0 || linha >= rowCount()) return nullptr;
    return &c_->dias[static_cast<std::size_t>(linha)];
}

int ModeloReducoesConfrontadas::rowCount(const QModelIndex& pai) const {
    return pai.isValid() || !c_ ? 0 : static_cast<int>(c_->dias.size());
}

int ModeloReducoesConfrontadas::columnCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : kColunasDaReducao;
}

QVariant ModeloReducoesConfrontadas::data(const QModelIndex& i, int papel) const {
    const DiaConfrontado* d = i.isValid() ? Dia(i.row()) : nullptr;
    if (!d) return {};
    const int c = i.column();
    // The difference columns follow the order of Total, so c - rDiferenca is the position of the
    // total, here and in headerData.
    const bool dinheiro = c >= rDiferenca && c < rNaReducao;
    switch (papel) {
        case Qt::DisplayRole:
            switch (c) {
                case rCrz: return d->crz;
                case rData: return Q(TextoBrasileiro(d->dia));
                case rSituacao: return SituacaoDaReducao(*d);
                case rCooArquivo: return d->noArquivo ? Faixa(d->faixaArquivo) : QString();
                case rCooBanco: return d->noBanco ? Faixa(d->faixaBanco) : QString();
                case rRegra: return d->noArquivo ? QString::fromUtf8(NomeDaRegra(d->regra)) : QString();
                case rAchados: return static_cast<qulonglong>(d->achados.size());
                case rNaReducao: return NaReducao(*d);
                case rNaoSoma: return Q(TextoDeNaoSomar(*d));
            }
            // Only the difference columns get this far, as the switch returns for the others.
            // Without the reduction in the database the cell stays blank, which tells it from a
            // difference of zero.
            return d->noBanco ? Dinheiro(d->DiferencaDoFiltrar()[c - rDiferenca]) : QString();
        case Qt::TextAlignmentRole:
            return dinheiro || c == rCrz || c == rAchados ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::FontRole: return c == rSituacao && !d->achados.empty() ? QVariant(Negrito()) : QVariant();
        case Qt::BackgroundRole: return c == rNaReducao && ReducaoExplica(*d) ? QVariant(clExplica) : QVariant();
        case Qt::ForegroundRole: return c == rNaoSoma ? QVariant(QColor(0xC0, 0x00, 0x00)) : QVariant();
        case Qt::ToolTipRole:
            return c == rNaoSoma && !d->naoSoma.empty() ? QString::fromUtf8("Os achados não somam a diferença de "
                                                                            "\"Filtrar\": ") +
                                                              Q(TextoDeNaoSomar(*d))
                                                        : QVariant();
        case kPapelOrdemDoConfronto:
            if (c == rCrz) return d->crz;
            if (c == rData) return Julian(d->dia);
            if (c == rAchados) return static_cast<qulonglong>(d->achados.size());
            // A side without the reduction sorts as -1, apart from a range that starts at COO 0.
            if (c == rCooArquivo) return d->noArquivo ? d->faixaArquivo.cooInicial : -1;
            if (c == rCooBanco) return d->noBanco ? d->faixaBanco.cooInicial : -1;
            // Amounts compare by their integer count, since as text "10,00" would come before
            // "9,00".
            if (dinheiro)
                return d->noBanco ? static_cast<qlonglong>(d->DiferencaDoFiltrar()[c - rDiferenca].Count())
                                  : std::numeric_limits<qlonglong>::min();
            return data(i, Qt::DisplayRole);
    }
    return {};
}

QVariant ModeloReducoesConfrontadas::headerData(int secao, Qt::Orientation o, int papel) const {
    // This test comes first because the next one hands each role other than the display role to
    // the base class, which also numbers the rows.
    if (o == Qt::Horizontal && papel == Qt::ToolTipRole && secao >= rDiferenca && secao < rNaReducao)
        return QString::fromUtf8("A diferença de \"Filtrar\" (redução - itens) no banco");
    if (o != Qt::Horizontal || papel != Qt::DisplayRole) return QAbstractTableModel::headerData(secao, o, papel);
    switch (secao) {
        case rCrz: return "CRZ";
        case rData: return "Data";
        case rSituacao: return QString::fromUtf8("Situação");
        case rCooArquivo: return "COO no\narquivo";
        case rCooBanco: return "COO no\nbanco";
        case rRegra: return "Regra";
        case rAchados: return "Achados";
        case rNaReducao: return QString::fromUtf8("Na redução");
        case rNaoSoma: return QString::fromUtf8("Não somam");
    }
    // Two lines, so that the column is as narrow as its amounts.
    return QString::fromUtf8("Dif.\n") + QString::fromUtf8(RotuloDoTotal(static_cast<Total>(secao - rDiferenca)));
}

// Flattens the reductions into rows, in the order of the confrontation. Each row points at its
// reduction and its finding inside `c`, so a change to those vectors afterwards would leave the
// rows dangling.
void ModeloAchados::Mostrar(const Confronto* c) {
    beginResetModel();
    linhas_.clear();
    if (c)
        for (const DiaConfrontado& d : c->dias) {
            // Marks where this reduction's rows begin, so that the sort below stays within them
            // and never mixes two reductions.
            const std::size_t primeira = linhas_.size();
            for (const Achado& a : d.achados)
                if (NivelDe(a.tipo) == nivel_) linhas_.push_back({&d, &a});
            if (nivel_ != NivelDoAchado::Cupom) continue;
            // The stored totals among the coupons' findings by COO, told apart by their grey.
            for (const Achado& a : d.totaisGuardados) linhas_.push_back({&d, &a});
            // The sort is stable, so a stored total, added last, follows the other findings of its
            // coupon: COOs 5 and 9 plus a stored total of COO 5 become 5, 5 (stored), 9.
            std::stable_sort(linhas_.begin() + static_cast<std::ptrdiff_t>(primeira), linhas_.end(),
                             [](const Linha& a, const Linha& b) { return a.achado->coo < b.achado->coo; });
        }
    endResetModel();
}

int ModeloAchados::rowCount(const QModelIndex& pai) const {
    return pai.isValid() ? 0 : static_cast<int>(linhas_.size());
}

int ModeloAchados::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : kColunasDoAchado; }

QVariant ModeloAchados::data(const QModelIndex& i, int papel) const {
    if (!i.isValid() || i.row() >= rowCount()) return {};
    const Linha& l = linhas_[static_cast<std::size_t>(i.row())];
    const Achado& a = *l.achado;
    const int c = i.column();
    const bool numero = c == aCrz || c == aCoo || c == aCcf || c == aItem || c >= aArquivo;
    switch (papel) {
        case Qt::DisplayRole:
            switch (c) {
                case aCrz: return l.dia->crz;
                case aData: return Q(TextoBrasileiro(l.dia->dia));
                case aAchado: return Q(NomeCompletoDoAchado(a));
                case aCoo: return a.coo ? QVariant(static_cast<qlonglong>(a.coo)) : QVariant();
                // The COO decides for the CCF too: without a COO both cells are blank, while a CCF
                // of 0 beside a COO is shown.
                case aCcf: return a.coo ? QVariant(static_cast<qlonglong>(a.ccf)) : QVariant();
                case aItem: return a.numItem ? QVariant(a.numItem) : QVariant();
                case aArquivo: return Q(TextoDoValor(a, a.arquivo, DecimalSeparator()));
                case aBanco: return Q(TextoDoValor(a, a.banco, DecimalSeparator()));
            }
            // Past the switch only the effect columns remain, one per total from aEfeito on.
            return Dinheiro(a.efeito[c - aEfeito]);
        case Qt::TextAlignmentRole: return numero ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
        case Qt::FontRole: return MoveTotais(a) ? QVariant(Negrito()) : QVariant();
        case Qt::BackgroundRole: return MoveTotais(a) ? QVariant(clExplica) : QVariant();
        case Qt::ForegroundRole:
            return a.tipo == TipoDeAchado::TotalDoCupom ? QVariant(QColor(0x70, 0x70, 0x70)) : QVariant();
        case Qt::ToolTipRole:
            if (a.tipo == TipoDeAchado::TotalDoCupom)
                return QString::fromUtf8(
                    "Total guardado do cupom (valTotal), à parte: não move os cinco totais e nenhuma "
                    "correção o grava");
            return MoveTotais(a) ? QString::fromUtf8("Este achado explica parte da diferença de \"Filtrar\"")
                                 : QVariant();
        case kPapelLugarDoConfronto: return QString("%1/%2").arg(l.dia->crz).arg(a.coo);
        // Sorting receives the zeros that the display leaves blank, so rows without a COO or an
        // item number gather together.
        case kPapelOrdemDoConfronto:
            switch (c) {
                case aCrz: return l.dia->crz;
                case aData: return Julian(l.dia->dia);
                case aAchado: return Q(NomeCompletoDoAchado(a));
                case aCoo: return static_cast<qlonglong>(a.coo);
                case aCcf: return static_cast<qlonglong>(a.ccf);
                case aItem: return a.numItem;
                case aArquivo:
                    // The lowest number keeps a missing value apart from a real amount of zero.
                    return a.arquivo ? static_cast<qlonglong>(a.arquivo->Count())
                                     : std::numeric_limits<qlonglong>::min();
                case aBanco:
                    return a.banco ? static_cast<qlonglong>(a.banco->Count()) : std::numeric_limits<qlonglong>::min();
            }
            return static_cast<qlonglong>(a.efeito[c - aEfeito].Count());
    }
    return {};
}

QVariant ModeloAchados::headerData(int secao, Qt::Orientation o, int papel) const {
    if (o == Qt::Horizontal && papel == Qt::ToolTipRole && secao >= aEfeito)
        return QString::fromUtf8("Quanto o achado move na diferença de \"Filtrar\" (redução - itens)");
    if (o != Qt::Horizontal || papel != Qt::DisplayRole) return QAbstractTableModel::headerData(secao, o, papel);
    switch (secao) {
        case aCrz: return "CRZ";
        case aData: return "Data";
        case aAchado: return "Achado";
        case aCoo: return "COO";
        case aCcf: return "CCF";
        case aItem: return "Item";
        case aArquivo: return "No arquivo";
        case aBanco: return "No banco";
    }
    return QString::fromUtf8(RotuloDoTotal(static_cast<Total>(secao - aEfeito)));
}
